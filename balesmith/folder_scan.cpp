/*
 * Looks for the catalogue names in one folder and gathers the files that open. scanFolder walks
 * the slots in order and has openMember try each name, which sorts the outcome into present,
 * absent or unreadable and reports the last at once. A name that does not open never ends the
 * scan.
 */
#include "balesmith/folder_scan.h"

#include "balesmith/catalogue_names.h"

namespace bale {

const std::array<std::string_view, kCatalogueSize>& catalogue() {
  static constexpr std::array<std::string_view, kCatalogueSize> kNames = {BALE_CATALOGUE_NAMES};
  return kNames;
}

Probe openMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                 const std::string& varf, const std::string& source) {
  Result<File> file = folder.openFile(name, varf);
  if (file.ok()) return {Presence::kPresent, std::move(file.value())};
  // A link that leads nowhere is there all the same: only a name with no
  // entry at all is an absent member.
  if (file.failure().number == kFileNotFound && !folder.holdsEntry(name)) {
    return {Presence::kAbsent, {}};
  }
  reporter.errorBox(failureCode(file.failure()), source, varf);
  return {Presence::kUnreadable, {}};
}

Presence probeMember(RunReporter& reporter, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  // Keeps only the answer; the opened file goes away with the temporary Probe.
  return openMember(reporter, folder, name, varf, source).presence;
}

Result<FolderScan> scanFolder(RunReporter& reporter, const Folder& folder,
                              const std::string& prefix, const std::string& source) {
  FolderScan scan;
  for (int slot = 1; slot <= kCatalogueSize; ++slot) {
    std::string name(catalogue()[slot - 1]);
    std::string candidate = prefix + name;
    Probe probe = openMember(reporter, folder, name, candidate, source);
    if (probe.presence == Presence::kUnreadable) ++scan.leftOut;
    if (probe.presence != Presence::kPresent) continue;
    // Asked of the open file, not of its name, so the size belongs to the file held. A failure
    // here returns at once and drops the members gathered so far.
    BALE_ASSIGN_OR_RETURN(FileStamp stamp, probe.file->stamp());
    scan.found.push_back({candidate, stamp.size, static_cast<std::int16_t>(slot),
                          std::make_shared<File>(std::move(*probe.file)), stamp});
  }
  return scan;
}

}  // namespace bale
