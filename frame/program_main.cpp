#include "frame/program_main.h"

#include <iostream>
#include <optional>
#include <vector>

#include "frame/command_line.h"
#include "frame/console_platform.h"
#include "frame/given_path_platform.h"
#include "frame/host.h"

namespace bale {

int finishRun(const ProgramEntry& entry, Platform& platform, const Result<Completion>& outcome) {
  if (outcome.ok()) return outcome.value() == Completion::kWhole ? kExitDone : kExitFailure;
  Failure failure = outcome.failure();
  if (failure.source.empty()) failure.source = entry.design.name;
  platform.reportFailure(failure);
  return kExitFailure;
}

namespace {

int runInvocation(const ProgramEntry& entry, const std::vector<std::string>& arguments) {
  Invocation invocation = parseCommandLine(arguments, static_cast<bool>(entry.list));
  switch (invocation.action) {
    case Invocation::Action::kHelp:
      std::cout << entry.usage;
      return kExitDone;
    case Invocation::Action::kVersion:
      std::cout << entry.command << " " << entry.version << "\n";
      return kExitDone;
    case Invocation::Action::kUsageError:
      std::cerr << entry.command << ": " << invocation.error << "\n" << entry.usage;
      return kExitUsage;
    case Invocation::Action::kList:
      return entry.list(invocation.path);
    case Invocation::Action::kPathRun: {
      std::string whyNot;
      std::unique_ptr<Platform> desktop =
          invocation.desktop || !host::linesReachUser()
              ? host::loadDesktop(entry.design, entry.command, &whyNot)
              : nullptr;
      if (desktop) {
        GivenPathPlatform platform(std::move(desktop), invocation.path);
        return finishRun(entry, platform, entry.run(platform));
      }
      ConsolePlatform platform(entry.command, invocation.path);
      return finishRun(entry, platform, entry.run(platform));
    }
    case Invocation::Action::kDialogRun:
      break;
  }
  std::string whyNot;
  std::unique_ptr<Platform> platform = host::loadDesktop(entry.design, entry.command, &whyNot);
  if (!platform) {
    std::cerr << entry.command << ": " << whyNot << "; give a path on the command line.\n"
              << entry.usage;
    return kExitUsage;
  }
  return finishRun(entry, *platform, entry.run(*platform));
}

}  // namespace

int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments) {
  host::prepareProcess();
  int status = runInvocation(entry, arguments);
  // Checked once here, after every path, as a pipeline expects of any tool:
  // output that did not arrive is a failure whatever the run answered.
  if (std::optional<std::string> reason = host::finishStandardOutput()) {
    std::cerr << entry.command << ": write error" << (reason->empty() ? "" : ": ") << *reason
              << std::endl;
    return kExitFailure;
  }
  return status;
}

}  // namespace bale
