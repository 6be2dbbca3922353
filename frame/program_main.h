// The shared entry of both programs: reads the arguments, picks the frame
// and the run's source, runs the program's job once and turns its outcome
// into an exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/command_line.h"
#include "frame/program_design.h"
#include "frame/run_places.h"
#include "frame/run_reporter.h"

namespace bale {

enum ExitStatus : int { kExitDone = 0, kExitFailure = 1, kExitUsage = 2 };

// How a run that met no failure ended. A partial run did its job with some
// of its input left out, has said so, and exits as after a failure so that
// a script can tell.
enum class Completion { kWhole, kPartial };

// A run on the source the user chose (never a pick of nothing), writing
// into the output folder, showing its failures and remarks through
// `reporter`.
using ProgramRun = std::function<Result<Completion>(RunPlaces& places, RunReporter& reporter)>;

struct ProgramEntry {
  ProgramDesign design;
  std::string command;  // the executable's name, as a user types it
  std::string version;
  // --help: the usage lines, what the program does, the options from the
  // table, and what follows them.
  std::string synopsis;
  std::string about;
  std::string epilogue;
  std::string desktopHelp;             // what --desktop does for this program
  std::vector<ProgramOption> options;  // the program's own, before the frame's
  // Operands after the path, where the program takes them ("NAME"), handed
  // over before the run.
  std::string namesOperand;
  std::function<void(std::vector<std::string> names)> takeNames;
  ProgramRun run;
};

// The whole option table: the program's own, then the frame's.
std::vector<ProgramOption> optionTable(const ProgramEntry& entry);

// What --help prints.
std::string helpText(const ProgramEntry& entry);

// What the program is: its main.cpp defines it, and the host's entry
// (frame/<host>/entry.cpp, main or wmain) hands it to programMain.
ProgramEntry programEntry();

// Takes the command line's arguments, the program's name left out.
int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments);

// Reports a run's outcome through its reporter and answers the exit status.
int finishRun(const ProgramEntry& entry, RunReporter& reporter, const Result<Completion>& outcome);

}  // namespace bale
