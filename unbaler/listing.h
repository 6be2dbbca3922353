// unbaler --list: the directory, one line per entry, and warnings where the
// archive breaks the rules that a well-formed one keeps. Writes no file.
#pragma once

#include <ostream>
#include <string>

#include "frame/command_line.h"
#include "frame/run_reporter.h"

namespace bale {

// The lines go to `out`, the warnings to the reporter as notes, as they
// are found.
Status listArchive(const std::string& path, std::ostream& out, RunReporter& reporter);

// -l, --list ARCHIVE: the listing on standard output, in place of the run.
ProgramOption listOption();

}  // namespace bale
