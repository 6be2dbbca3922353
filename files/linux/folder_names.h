// What this process knows of a folder's names and of its file system
// without asking it again, for file systems where each question is a round
// trip to a daemon (FUSE): whether it has unnamed files at all, and which
// names may be in a folder where outputs can only be renamed into place.
#pragma once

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
// "may".
bool folderMayHold(const Folder& folder, const std::string& name);

// Whether a listing of `folder` shows `name`, in some letter case. A name
// that leads to a file but is listed nowhere is a second name of a file
// listed under another: a DOS short name. The folder is listed once and
// again only where the name is missing; a full filter answers yes, and so
// does a folder that cannot be read.
bool folderListsName(const Folder& folder, const std::string& name);

// `name` now leads to a file in `folder`.
void noteNameGiven(const Folder& folder, const std::string& name);

}  // namespace bale
