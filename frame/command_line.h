// What a program was asked to do by its arguments. The parser knows the
// options every program takes (--desktop, --help, --version); a program
// adds its own in a table of ProgramOption.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "frame/run_reporter.h"

namespace bale {

// One program's own option, of one of two kinds. A job is done in place of
// the run, on the one path, and reported on the terminal; of several, the
// last given wins. A switch is turned on before the run (or a job) starts,
// for it to read.
struct ProgramOption {
  std::string longName;     // "--list"
  std::string shortName;    // "-l", or empty
  std::string withoutPath;  // a job's usage error when no path is given
  std::function<Status(const std::string& path, RunReporter& reporter)> job;
  std::function<void()> turnOn;  // a switch's, where `job` is empty
};

// The two kinds, made without naming the other's member.
inline ProgramOption programJob(
    std::string longName, std::string shortName, std::string withoutPath,
    std::function<Status(const std::string& path, RunReporter& reporter)> job) {
  return {std::move(longName), std::move(shortName), std::move(withoutPath), std::move(job), {}};
}

inline ProgramOption programSwitch(std::string longName, std::string shortName,
                                   std::function<void()> turnOn) {
  return {std::move(longName), std::move(shortName), {}, {}, std::move(turnOn)};
}

struct Invocation {
  enum class Action { kDialogRun, kPathRun, kOption, kHelp, kVersion, kUsageError };
  Action action = Action::kDialogRun;
  std::string path;
  std::string error;                           // for kUsageError
  bool desktop = false;                        // a path run that reports in boxes when it can
  const ProgramOption* option = nullptr;       // for kOption, one of the program's table
  std::vector<const ProgramOption*> switches;  // to turn on, whatever the action
};

// --desktop PATH asks for boxes instead of lines on stderr, for launchers
// that have no terminal.
Invocation parseCommandLine(const std::vector<std::string>& arguments,
                            std::span<const ProgramOption> options);

}  // namespace bale
