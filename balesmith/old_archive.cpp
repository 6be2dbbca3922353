/*
 * Decides whether an existing car.viv may be replaced. Each entry of its directory is compared
 * with the members about to be packed, then looked up in the folder, and last compared with the
 * catalogue. One entry found in neither place refuses the run; otherwise the names outside the
 * catalogue are handed back. An archive that cannot be opened or read gives an empty answer, not a
 * failure.
 */
#include "balesmith/old_archive.h"

#include <algorithm>

#include "archive/archive_kind.h"
#include "archive/directory_reader.h"
#include "balesmith/archive_assembly.h"
#include "base/letter_case.h"
#include "files/file.h"
#include "files/folder_part.h"

namespace bale {

namespace {

bool inCatalogue(const std::string& name) {
  std::string upper = upperCased(name);
  return std::any_of(catalogue().begin(), catalogue().end(),
                     [&](std::string_view entry) { return upperCased(entry) == upper; });
}

// The comparison is exact, unlike the one in inCatalogue, which ignores letter case.
// catalogueIndex counts from 1, so index 1 is catalogue()[0].
bool packed(const std::string& name, const std::vector<FoundMember>& found) {
  return std::any_of(found.begin(), found.end(), [&](const FoundMember& member) {
    return name == catalogue()[member.catalogueIndex - 1] || name == member.fileName;
  });
}

// Whether a file of the member's name, as a run of unbaler would write it,
// lies in the folder now. A name that could not lead there, or that is the
// archive's own, lies nowhere: the archive is what goes.
bool liesInFolder(const Folder& folder, const std::string& member) {
  Result<std::string> host = hostNameOfMember(member);
  // The empty check also guards path.front() below, which needs at least one character.
  if (!host.ok() || host->empty()) return false;
  std::string path = host.value();
  for (char& c : path) {
    if (c == '\\' || c == '/') c = kFolderSeparators[0];
  }
  // Only names relative to the folder are looked up: "/car.fce" and "C:car.fce" both stop here.
  if (kFolderSeparators.find(path.front()) != std::string_view::npos ||
      (path.size() >= 2 && path[1] == ':')) {
    return false;
  }
  std::string name = namePart(path);
  std::string part = folderPart(path);
  if (name.empty() || name == "." || name == "..") return false;
  if (part.empty()) {
    // This holds only directly in the folder; a car.viv in a subfolder is another file and is
    // looked up below.
    if (upperCased(name) == upperCased(kArchiveName)) return false;
    return folder.fileSize(name, name).ok();
  }
  Result<Folder> beneath = folder.openBeneath(part, path);
  return beneath.ok() && beneath->fileSize(name, path).ok();
}

}  // namespace

Result<SomeNames> checkOldArchive(const Folder& folder, const std::string& prefix,
                                  const std::vector<FoundMember>& found) {
  const std::string subject = prefix + kArchiveName;
  Result<File> old = folder.openFile(kArchiveName, subject);
  if (!old.ok()) return SomeNames{};
  // A file of more than one name lives on under the others.
  Result<FileStamp> stamp = old->stamp();
  if (!stamp.ok() || stamp->names > 1 ||
      !checkArchiveKind(old.value(), stamp->size, subject).ok()) {
    return SomeNames{};
  }
  Result<DirectoryReader> directory = DirectoryReader::check(old.value(), subject);
  if (!directory.ok()) return SomeNames{};

  SomeNames lost;
  SomeNames leftOut;
  // The callback answers success even for a lost member, so the walk goes on and the refusal can
  // give the full count.
  Status read = directory->forEachEntry([&](const DirEntry& entry) {
    if (packed(entry.name, found)) return Status();
    if (!liesInFolder(folder, entry.name)) {
      lost.add(entry.name);
    } else if (!inCatalogue(entry.name)) {
      leftOut.add(entry.name);
    }
    return Status();
  });
  // Names gathered before a failed read are dropped, lost ones included.
  if (!read.ok()) return SomeNames{};
  if (!lost.empty()) {
    std::string count = std::to_string(lost.count());
    return makeFailure(kFileAlreadyExists, subject,
                       count + (lost.count() == 1 ? " of its members is" : " of its members are") +
                           " in no file here and would be lost: " + lost.text() +
                           "; take it apart first, or move it away");
  }
  return leftOut;
}

}  // namespace bale
