// What a program was asked to do by its arguments, read the GNU way from one
// table of options: the program's own and the frame's (--desktop, --help,
// --version). The same table writes the options part of --help, from which
// the man page and the shell completion are made.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "frame/run_reporter.h"

namespace bale {

// One option. Of its kinds:
//  - a job is done in place of the run, on the one path, and answers on
//    the terminal; of several, the last given wins;
//  - a switch is turned on before the run (or a job) starts, with its value
//    where it takes one, for the run to read;
//  - an output folder is a path the frame resolves as it was typed, before
//    the pick may move the current directory, and hands to the run as the
//    folder its outputs go to.
struct ProgramOption {
  enum class Kind { kJob, kSwitch, kOutputFolder, kFrame };
  Kind kind = Kind::kSwitch;
  char shortName = 0;    // 'C', or 0 for none
  std::string longName;  // "directory", without its dashes
  std::string value;     // "DIR" where it takes a value, shown so in --help
  std::string help;      // its --help text; each "\n" begins a line below it
  std::function<void(const std::string& value)> turnOn;  // a switch's
  std::function<Status(const std::string& path, RunReporter& reporter)> job;
  std::string withoutPath;  // a job's usage error when no path is given
};

// The kinds, each made without naming the others' members.
ProgramOption programJob(char shortName, std::string longName, std::string help,
                         std::string withoutPath,
                         std::function<Status(const std::string& path, RunReporter& reporter)> job);
ProgramOption programSwitch(char shortName, std::string longName, std::string help,
                            std::function<void()> turnOn);
ProgramOption programValue(char shortName, std::string longName, std::string value,
                           std::string help, std::function<void(const std::string&)> turnOn);
ProgramOption outputFolderOption(char shortName, std::string longName, std::string value,
                                 std::string help);

// The frame's own options, which every program takes after its own; the
// program says what --desktop does for it.
std::vector<ProgramOption> frameOptions(std::string desktopHelp);

// The options part of --help: one row each, the names and value in one
// column and the help beside them, as GNU programs print it.
std::string optionsHelp(std::span<const ProgramOption> options);

struct Invocation {
  enum class Action { kDialogRun, kPathRun, kOption, kHelp, kVersion, kUsageError };
  Action action = Action::kDialogRun;
  std::string path;
  std::vector<std::string> names;         // the operands after the path
  std::string error;                      // for kUsageError: one line
  bool desktop = false;                   // a path run that reports in boxes when it can
  const ProgramOption* option = nullptr;  // for kOption, one of the table
  // To turn on, whatever the action, in the order given, with their values.
  std::vector<std::pair<const ProgramOption*, std::string>> switches;
  std::optional<std::string> outputFolder;  // the last given
};

// `options` is the whole table, the frame's included. `namesOperand`, as
// --help calls them ("NAME"), where the program takes operands after its
// path; else it takes one path at most.
Invocation parseCommandLine(const std::vector<std::string>& arguments,
                            std::span<const ProgramOption> options,
                            const std::string& namesOperand = {});

}  // namespace bale
