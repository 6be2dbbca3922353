#include "balesmith/build_run.h"

#include "balesmith/archive_assembly.h"
#include "balesmith/folder_scan.h"
#include "base/terminal_text.h"

namespace bale {

namespace {

std::string leftOutLine(int count) {
  return std::to_string(count) + (count == 1
                                      ? " catalogue file could not be read and was left out"
                                      : " catalogue files could not be read and were left out");
}

}  // namespace

Result<Completion> runBuild(RunPlaces& places, RunReporter& reporter, const std::string& source,
                            const BuildSwitches& switches) {
  SourcePick& pick = places.source;
  // car.viv lands in this folder, where its owner may read it: what its
  // members' links lead to is read only as far as that owner could.
  BALE_RETURN_IF_FAILED(pick.folder->readAsItsOwner());
  const Folder& folder = *pick.folder;
  std::string prefix = folderPrefix(pick.path);

  BALE_ASSIGN_OR_RETURN(FolderScan scan, scanFolder(reporter, folder, prefix, source));
  if (scan.found.empty()) {
    // A note is a terminal line.
    reporter.note("no catalogue member in " + terminalSafe(prefix.empty() ? "." : prefix) +
                  "; no archive written");
  } else {
    BALE_ASSIGN_OR_RETURN(const Folder* outputs, places.outputFolder());
    BALE_RETURN_IF_FAILED(assembleArchive(reporter, *outputs, scan.found, switches.verbose));
  }
  if (scan.leftOut == 0) return Completion::kWhole;
  reporter.note(leftOutLine(scan.leftOut));
  return Completion::kPartial;
}

Result<Completion> runBuild(SourcePick& pick, RunReporter& reporter, const std::string& source,
                            const BuildSwitches& switches) {
  RunPlaces places{std::move(pick), {}};
  Result<Completion> done = runBuild(places, reporter, source, switches);
  pick = std::move(places.source);
  return done;
}

}  // namespace bale
