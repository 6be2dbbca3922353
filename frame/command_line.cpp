#include "frame/command_line.h"

#include "base/terminal_text.h"

namespace bale {

namespace {

Invocation usageError(std::string error) {
  Invocation invocation;
  invocation.action = Invocation::Action::kUsageError;
  invocation.error = std::move(error);
  return invocation;
}

const ProgramOption* optionNamed(std::span<const ProgramOption> options,
                                 const std::string& argument) {
  for (const ProgramOption& option : options) {
    if (argument == option.longName ||
        (!option.shortName.empty() && argument == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments,
                            std::span<const ProgramOption> options) {
  Invocation invocation;
  const ProgramOption* chosen = nullptr;
  bool optionsEnded = false;
  std::vector<std::string> paths;
  for (const std::string& argument : arguments) {
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      paths.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      invocation.action = Invocation::Action::kHelp;
      return invocation;
    } else if (argument == "--version") {
      invocation.action = Invocation::Action::kVersion;
      return invocation;
    } else if (argument == "--desktop") {
      invocation.desktop = true;
    } else if (const ProgramOption* option = optionNamed(options, argument)) {
      if (option->job) {
        chosen = option;
      } else {
        invocation.switches.push_back(option);
      }
    } else {
      return usageError("unknown option '" + terminalSafe(argument) + "'");
    }
  }
  if (paths.size() > 1) return usageError("one path at most");
  if (chosen) {
    if (paths.empty()) return usageError(chosen->withoutPath);
    invocation.action = Invocation::Action::kOption;
    invocation.option = chosen;
    invocation.path = paths[0];
  } else if (!paths.empty()) {
    invocation.action = Invocation::Action::kPathRun;
    invocation.path = paths[0];
  }
  return invocation;
}

}  // namespace bale
