// The second half of balesmith's run: "car.viv", written in the members'
// folder from the members the scan found.
#pragma once

#include <vector>

#include "balesmith/folder_scan.h"
#include "files/folder.h"
#include "frame/run_reporter.h"

namespace bale {

inline constexpr char kArchiveName[] = "car.viv";

// The layout is settled first: an archive beyond the field limit fails
// (kInvalidArgument) before "car.viv" is touched. The archive replaces the
// name only when complete and synced. Each member is copied from the file
// the scan holds open, whatever its name leads to by then, and its bytes
// are compared with the file's once copied; one that shrank
// (kPastEndOfFile), or grew, was written to otherwise or differs from what
// was copied (kPathFileAccess), ends the run with the old archive kept.
// `verbose` outputs each member's name once it is packed.
Status assembleArchive(RunReporter& reporter, const Folder& folder,
                       const std::vector<FoundMember>& found, bool verbose = false);

}  // namespace bale
