// What a program was asked to do by its arguments.
#pragma once

#include <string>
#include <vector>

namespace bale {

struct Invocation {
  enum class Action { kDialogRun, kPathRun, kList, kHelp, kVersion, kUsageError };
  Action action = Action::kDialogRun;
  std::string path;
  std::string error;     // for kUsageError
  bool desktop = false;  // a path run that reports in boxes when it can
};

// `offersList` admits --list/-l PATH. --desktop PATH asks for boxes
// instead of lines on stderr, for launchers that have no terminal.
Invocation parseCommandLine(const std::vector<std::string>& arguments, bool offersList);

}  // namespace bale
