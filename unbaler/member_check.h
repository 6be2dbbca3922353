// What a run decides about a member from its entry alone, before it writes
// anything for it. --list warns by the same decision, so that it names
// every member a run would stop at.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_layout.h"
#include "base/result.h"
#include "files/file.h"
#include "files/folder.h"

namespace bale {

// The archive as its folder knows it.
struct ArchiveInFolder {
  std::string name;
  bool foldsCase = false;  // the folder takes the name in any letter case
  Folder::NameLimit nameLimit;

  bool isNamedBy(const std::string& other) const;
};

// The longest names of any file system the programs write to: 255 UTF-16
// units, where the folder is not known.
inline constexpr Folder::NameLimit kAnyFolder{.length = 255, .inUtf16Units = true};

// What `folder` knows of the archive `name` it holds as `file`; the run and
// --list both ask it here.
ArchiveInFolder archiveInFolder(const Folder& folder, const std::string& name, const File& file);

// The member's output path, or the failure a run ends with on it, in the
// order a run meets them: a name the rules refuse (memberOutputPath, and
// one that ends in a separator), one that names a folder itself (".",
// kPathFileAccess), a component longer than the archive's folder takes
// (kBadFileName), data past the archive's end (kPastEndOfFile), the
// archive's own name in its own folder (kPathFileAccess). A sub-folder that
// leads back to the archive's folder is the run's to find.
Result<std::string> checkMember(const DirEntry& entry, std::uint64_t archiveSize,
                                const ArchiveInFolder& archive);

}  // namespace bale
