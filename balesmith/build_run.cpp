/*
 * Packs a folder's catalogue members into car.viv: limit reading to the owner's rights, scan,
 * check the old archive, then assemble. A failure at any of these steps ends the run there, and
 * unreadable members only make it partial.
 */
#include "balesmith/build_run.h"

#include "balesmith/archive_assembly.h"
#include "balesmith/folder_scan.h"
#include "balesmith/old_archive.h"
#include "base/terminal_text.h"

namespace bale {

namespace {

std::string leftOutLine(int count) {
  return std::to_string(count) + (count == 1
                                      ? " catalogue file could not be read and was left out"
                                      : " catalogue files could not be read and were left out");
}

}  // namespace

Result<Completion> runBuild(SourcePick& pick, RunReporter& reporter, const std::string& source,
                            const BuildSwitches& switches) {
  // car.viv lands in this folder, where its owner may read it: what its
  // members' links lead to is read only as far as that owner could.
  BALE_RETURN_IF_FAILED(pick.folder->readAsItsOwner());
  const Folder& folder = *pick.folder;
  std::string prefix = folderPrefix(pick.path);

  BALE_ASSIGN_OR_RETURN(FolderScan scan, scanFolder(reporter, folder, prefix, source));
  if (scan.found.empty()) {
    reporter.nothingDone("no catalogue member in " + (prefix.empty() ? std::string(".") : prefix) +
                             "; no archive written",
                         source);
  } else {
    // Has to pass before assembleArchive replaces the old archive: a member held there and in no
    // file, like gone.tga, would otherwise be lost.
    BALE_ASSIGN_OR_RETURN(SomeNames notInCatalogue, checkOldArchive(folder, prefix, scan.found));
    BALE_RETURN_IF_FAILED(assembleArchive(reporter, folder, scan.found, switches.verbose));
    if (!notInCatalogue.empty()) {
      reporter.note("left out, not in the catalogue: " + notInCatalogue.text(terminalSafe));
    }
  }
  // Reached with or without an archive: a folder whose only catalogue files are unreadable ends
  // partial, one with none at all ends whole.
  if (scan.leftOut == 0) return Completion::kWhole;
  reporter.note(leftOutLine(scan.leftOut));
  return Completion::kPartial;
}

}  // namespace bale
