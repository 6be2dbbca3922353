// What a program was asked to do by its arguments.
#pragma once

#include <string>
#include <vector>

namespace bale {

struct Invocation {
  enum class Action { kDialogRun, kPathRun, kList, kHelp, kVersion, kUsageError };
  Action action = Action::kDialogRun;
  std::string path;
  std::string error;  // for kUsageError
};

// `offersList` admits --list/-l PATH.
Invocation parseCommandLine(const std::vector<std::string>& arguments, bool offersList);

}  // namespace bale
