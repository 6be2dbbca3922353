#include "balesmith/folder_scan.h"

#include "balesmith/catalogue_names.h"

namespace bale {

const std::array<std::string_view, kCatalogueSize>& catalogue() {
  static constexpr std::array<std::string_view, kCatalogueSize> kNames = {BALE_CATALOGUE_NAMES};
  return kNames;
}

Presence probeMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  Result<File> file = folder.openFile(name, varf);
  Status status = file.ok() ? file->close() : file.status();
  if (status.ok()) return Presence::kPresent;
  // A link that leads nowhere is there all the same: only a name with no
  // entry at all is an absent member.
  if (status.failure().number == kFileNotFound && !folder.holdsEntry(name)) {
    return Presence::kAbsent;
  }
  reporter.errorBox(failureCode(status.failure()), source, varf);
  return Presence::kUnreadable;
}

Result<FolderScan> scanFolder(RunReporter& reporter, const Folder& folder,
                              const std::string& prefix, const std::string& source) {
  FolderScan scan;
  for (int slot = 1; slot <= kCatalogueSize; ++slot) {
    std::string name(catalogue()[slot - 1]);
    std::string candidate = prefix + name;
    Presence presence = probeMember(reporter, folder, name, candidate, source);
    if (presence == Presence::kUnreadable) ++scan.leftOut;
    if (presence != Presence::kPresent) continue;
    BALE_ASSIGN_OR_RETURN(std::uint64_t size, folder.fileSize(name, candidate));
    scan.found.push_back({candidate, size, static_cast<std::int16_t>(slot)});
  }
  return scan;
}

}  // namespace bale
