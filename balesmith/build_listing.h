// balesmith --list: what a run on the same path would pack into car.viv,
// one line per member as unbaler --list prints it, and what it would leave
// out and why, writing nothing.
#pragma once

#include <ostream>
#include <string>

#include "frame/command_line.h"
#include "frame/run_reporter.h"

namespace bale {

// The lines go to `out`; what would be left out goes to the reporter as a
// run reports it (a box for an unreadable file, which a terminal shows as a
// line, a note for a name taken in another letter case), then a note for
// each kind. An old car.viv that a run would refuse to replace is a
// warning with the failure the run would end with; the listing goes on.
// Probe boxes are titled `source`.
Status listBuild(const std::string& path, std::ostream& out, RunReporter& reporter,
                 const std::string& source);

// -l, --list PATH: the listing on standard output, in place of the run.
ProgramOption buildListOption(const std::string& source);

}  // namespace bale
