/*
 * Works out what a build would produce without writing it: the picked folder is scanned, the old
 * archive checked, and the layout planned from the members' sizes and printed. The scan and the
 * check are the calls runBuild makes, so the two agree on members and refusals.
 */
#include "balesmith/build_listing.h"

#include <cstdio>
#include <iostream>

#include "archive/archive_plan.h"
#include "balesmith/archive_assembly.h"
#include "balesmith/balesmith_design.h"
#include "balesmith/folder_scan.h"
#include "balesmith/old_archive.h"
#include "base/terminal_text.h"
#include "frame/source_pick.h"

namespace bale {

Status listBuild(const std::string& path, std::ostream& out, RunReporter& reporter,
                 const std::string& source) {
  // The folder a run would take, without moving there.
  BALE_ASSIGN_OR_RETURN(SourcePick pick,
                        pickSource(path, balesmithDesign().flagWord | dialog_flags::kNoChangeDir));
  // Must come before the scan, as in runBuild, or the listing could count files that a run leaves
  // out.
  BALE_RETURN_IF_FAILED(pick.folder->readAsItsOwner());
  const Folder& folder = *pick.folder;
  std::string prefix = folderPrefix(pick.path);

  BALE_ASSIGN_OR_RETURN(FolderScan scan, scanFolder(reporter, folder, prefix, source));
  if (scan.found.empty()) {
    reporter.note("no catalogue member in " + terminalSafe(prefix.empty() ? "." : prefix) +
                  "; a run writes no archive");
  } else {
    // Kept as a Result, not returned on failure, so the layout still prints; its value may be read
    // only after ok().
    Result<SomeNames> old = checkOldArchive(folder, prefix, scan.found);
    if (!old.ok()) {
      reporter.note("warning: a run stops here with " +
                    failureReport(old.failure(), ShownIn::kTerminal));
    }
    std::vector<PlannedMember> planned;
    planned.reserve(scan.found.size());
    for (const FoundMember& member : scan.found) {
      // Indexes count from 1, so index 1 is element 0. The catalogue's spelling is listed:
      // DASH.FCE shows as dash.fce.
      planned.push_back({std::string(catalogue()[member.catalogueIndex - 1]), member.size});
    }
    Result<ArchiveDirectory> layout = planArchive(planned);
    if (!layout.ok()) {
      Failure failure = layout.failure();
      failure.subject = prefix + kArchiveName;
      return failure;
    }
    // Two ints of at most 11 characters, two spaces and the terminator need 25 bytes.
    char numbers[32];
    for (const DirEntry& entry : layout->entries) {
      std::snprintf(numbers, sizeof numbers, "%8d %8d ", entry.dataOffset, entry.dataSize);
      // Catalogue names, safe on any terminal.
      out << numbers << entry.name << '\n';
    }
    // Puts the listing ahead of the notes below where both reach one terminal.
    out.flush();
    if (old.ok() && !old->empty()) {
      reporter.note("left out, not in the catalogue: " + old->text(terminalSafe));
    }
  }
  if (scan.leftOut > 0) {
    reporter.note(std::to_string(scan.leftOut) +
                  (scan.leftOut == 1 ? " catalogue file cannot be read and would be left out"
                                     : " catalogue files cannot be read and would be left out"));
  }
  // Files left out do not fail a listing, though they make a run partial.
  return {};
}

// The job holds its own copy of `source`, as it may outlive the caller's string.
ProgramOption buildListOption(const std::string& source) {
  return programJob('l', "list",
                    "print what car.viv would hold, each member's data\n"
                    "offset, data size and name, and what would be left\n"
                    "out and why; write nothing",
                    "--list needs a path",
                    [source](const std::string& path, RunReporter& reporter) {
                      return listBuild(path, std::cout, reporter, source);
                    });
}

}  // namespace bale
