// The shared entry of both programs: reads the arguments, picks the frame,
// runs the program's job once and turns its outcome into an exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/command_line.h"
#include "frame/platform.h"

namespace bale {

enum ExitStatus : int { kExitDone = 0, kExitFailure = 1, kExitUsage = 2 };

// How a run that met no failure ended. A partial run did its job with some
// of its input left out, has said so, and exits as after a failure so that
// a script can tell.
enum class Completion { kWhole, kPartial };

struct ProgramEntry {
  ProgramDesign design;
  std::string command;  // the executable's name, as a user types it
  std::string version;
  std::string usage;  // the --help text, which names the program's own options
  std::function<Result<Completion>(Platform&)> run;
  std::vector<ProgramOption> options;  // the program's own, beside the shared ones
};

// Takes the command line's arguments, the program's name left out.
int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments);

// Reports a run's outcome through its platform and answers the exit status.
int finishRun(const ProgramEntry& entry, Platform& platform, const Result<Completion>& outcome);

}  // namespace bale

// Defines the host's entry point, which hands the arguments to programMain:
// main on POSIX hosts, wmain with UTF-16 arguments on Windows.
#ifdef _WIN32
#include "frame/host.h"
#define BALE_PROGRAM_MAIN(makeEntry)                                              \
  int wmain(int argc, wchar_t** argv) {                                           \
    return ::bale::programMain(makeEntry(), ::bale::host::arguments(argc, argv)); \
  }
#else
#define BALE_PROGRAM_MAIN(makeEntry)                                                      \
  int main(int argc, char** argv) {                                                       \
    return ::bale::programMain(makeEntry(),                                               \
                               std::vector<std::string>(argv + (argc > 0), argv + argc)); \
  }
#endif
