// What this process knows of a folder's names and of its file system
// without asking it again, for file systems where each question is a round
// trip to a daemon (FUSE): whether it has unnamed files at all, which names
// may be in a folder where outputs can only be renamed into place, and
// whether a name that leads to a file is one the folder lists for it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "files/folder.h"

namespace bale {

// Whether unnamed files (O_TMPFILE) were refused on the folder's volume.
bool unnamedFilesRefused(const Folder& folder);
void noteUnnamedFilesRefused(const Folder& folder);

// Whether `name` may be in `folder`. A folder held open that has been
// given a few names is listed once; from then on a name that was in neither
// that listing nor the names given there since is taken for free and is
// not looked up before it is taken. Names are compared in one letter case,
// as a folder that folds case compares them, and kept as the bits of a
// filter of fixed size, whatever the folder holds: a full one only answers
// "may". A DOS short name is in no listing: see mayKeepShortNames.
bool folderMayHold(const Folder& folder, const std::string& name);

// Whether the folder's volume may find a file by a DOS short name, a second
// name that no listing shows: yes for all but the file systems known to
// keep none, the kernel's ext4, xfs, btrfs, tmpfs, f2fs and exFAT, and one
// through FUSE that keeps no extended attributes (exfat-fuse; ntfs-3g keeps
// short names and shows them as "system.ntfs_dos_name"). Asked once a volume.
bool mayKeepShortNames(const Folder& folder);

enum class NameListing {
  kItsOwn,             // listed for that very file, in some letter case
  kAnotherName,        // a second name of a file listed under another
  kFolderNotListable,  // the folder cannot be read to tell
};

// What `name`, which leads to `found` in `folder`, is to the folder. Told
// from an exact record of the names the folder's listing showed that could
// be short names, each with the file it led to; the folder is listed once,
// and again only where the name is missing from the record (a name given
// since, say), and a folder of more such names than the record keeps is
// listed for each question.
NameListing folderListing(const Folder& folder, const std::string& name, const struct stat& found);

// `name` now leads to a file in `folder`.
void noteNameGiven(const Folder& folder, const std::string& name);

}  // namespace bale
