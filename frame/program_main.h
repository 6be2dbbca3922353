// The shared entry of both programs: reads the arguments, picks the frame
// and the run's source, runs the program's job once and turns its outcome
// into an exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/command_line.h"
#include "frame/program_design.h"
#include "frame/run_reporter.h"
#include "frame/source_pick.h"

namespace bale {

enum ExitStatus : int { kExitDone = 0, kExitFailure = 1, kExitUsage = 2 };

// How a run that met no failure ended. A partial run did its job with some
// of its input left out, has said so, and exits as after a failure so that
// a script can tell.
enum class Completion { kWhole, kPartial };

// A run on the source the user chose (never a pick of nothing), showing its
// failures and remarks through `reporter`.
using ProgramRun = std::function<Result<Completion>(SourcePick& source, RunReporter& reporter)>;

struct ProgramEntry {
  ProgramDesign design;
  std::string command;  // the executable's name, as a user types it
  std::string version;
  std::string usage;  // the --help text, which names the program's own options
  ProgramRun run;
  std::vector<ProgramOption> options;  // the program's own, beside the shared ones
};

// What the program is: its main.cpp defines it, and the host's entry
// (frame/<host>/entry.cpp, main or wmain) hands it to programMain.
ProgramEntry programEntry();

// Takes the command line's arguments, the program's name left out.
int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments);

// Reports a run's outcome through its reporter and answers the exit status.
int finishRun(const ProgramEntry& entry, RunReporter& reporter, const Result<Completion>& outcome);

}  // namespace bale
