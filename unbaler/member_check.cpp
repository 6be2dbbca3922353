/*
 * Turns an entry into the path its member is written to, or into the first failure that applies.
 * checkMember tests the path's last name, its component lengths, the data range and the clash with
 * the archive in a fixed order, which decides what is reported for a member with two faults. It
 * opens no file: what it knows of the folder comes in through ArchiveInFolder.
 */
#include "unbaler/member_check.h"

#include "base/letter_case.h"
#include "files/folder_part.h"
#include "unbaler/member_path.h"

namespace bale {

namespace {

// "", "./", "././": the folder the archive is in.
bool isTheArchivesFolder(const std::string& folder) {
  // Each "./" is two characters, hence the step of 2. "../" fails at its second dot, and a lone
  // "." for want of a separator.
  for (std::size_t i = 0; i < folder.size(); i += 2) {
    if (folder[i] != '.' || i + 1 >= folder.size() || folder[i + 1] != kOutputSeparator) {
      return false;
    }
  }
  return true;
}

// Whether a component of `path` is longer than a name the folder takes.
bool holdsALongerName(const std::string& path, const Folder::NameLimit& limit) {
  std::size_t start = 0;
  // Runs one step past the last character so that the final component is judged too: "ab/c" is cut
  // at 2 and at 4.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != kOutputSeparator) continue;
    if (!limit.holds(std::string_view(path).substr(start, i - start))) return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

ArchiveInFolder archiveInFolder(const Folder& folder, const std::string& name, const File& file) {
  return {name, folder.foldsLetterCase(name, file), folder.nameLimit()};
}

bool ArchiveInFolder::isNamedBy(const std::string& other) const {
  return other == name || (foldsCase && upperCased(other) == upperCased(name));
}

Result<std::string> checkMember(const DirEntry& entry, std::uint64_t archiveSize,
                                const ArchiveInFolder& archive) {
  BALE_ASSIGN_OR_RETURN(std::string path, memberOutputPath(entry.name));
  std::string name = namePart(path);
  if (name.empty()) return makeFailure(kBadFileName, path);
  // The folder itself, never a file of its own.
  if (name == ".") return makeFailure(kPathFileAccess, path);
  if (holdsALongerName(path, archive.nameLimit)) return makeFailure(kBadFileName, path);
  if (entry.runsPastEnd(archiveSize)) return makeFailure(kPastEndOfFile, entry.name);
  // A member with the archive's name in a sub-folder is a different file and passes; in this
  // folder its path would be the archive itself.
  if (isTheArchivesFolder(folderPart(path)) && archive.isNamedBy(name)) {
    return makeFailure(kPathFileAccess, path);
  }
  return path;
}

}  // namespace bale
