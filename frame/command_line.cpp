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

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& arguments, bool offersList) {
  Invocation invocation;
  bool listing = false;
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
    } else if (offersList && (argument == "--list" || argument == "-l")) {
      listing = true;
    } else {
      return usageError("unknown option '" + terminalSafe(argument) + "'");
    }
  }
  if (paths.size() > 1) return usageError("one path at most");
  if (listing) {
    if (paths.empty()) return usageError("--list needs an archive");
    invocation.action = Invocation::Action::kList;
    invocation.path = paths[0];
  } else if (!paths.empty()) {
    invocation.action = Invocation::Action::kPathRun;
    invocation.path = paths[0];
  }
  return invocation;
}

}  // namespace bale
