#include "frame/program_main.h"

#include <iostream>
#include <optional>
#include <vector>

#include "frame/console_platform.h"
#include "frame/given_path_platform.h"
#include "frame/host.h"
#include "frame/reporter.h"

namespace bale {

int finishRun(const ProgramEntry& entry, Platform& platform, const Result<Completion>& outcome) {
  if (outcome.ok()) return outcome.value() == Completion::kWhole ? kExitDone : kExitFailure;
  Failure failure = outcome.failure();
  if (failure.source.empty()) failure.source = entry.design.name;
  platform.reportFailure(failure);
  return kExitFailure;
}

namespace {

int runInvocation(const ProgramEntry& entry, const std::vector<std::string>& arguments,
                  const Reporter& reporter) {
  Invocation invocation = parseCommandLine(arguments, entry.options);
  switch (invocation.action) {
    case Invocation::Action::kHelp:
      std::cout << entry.usage;
      return kExitDone;
    case Invocation::Action::kVersion:
      std::cout << entry.command << " " << entry.version << "\n";
      return kExitDone;
    case Invocation::Action::kUsageError:
      reporter.usage(invocation.error, entry.usage);
      return kExitUsage;
    case Invocation::Action::kOption: {
      // An option's job answers on the terminal, never in a box.
      ConsolePlatform platform(entry.command, invocation.path);
      Status done = invocation.option->job(invocation.path, platform);
      if (!done.ok()) return finishRun(entry, platform, done.failure());
      return finishRun(entry, platform, Completion::kWhole);
    }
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
    reporter.usage(whyNot + "; give a path on the command line.", entry.usage);
    return kExitUsage;
  }
  return finishRun(entry, *platform, entry.run(*platform));
}

}  // namespace

int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments) {
  host::prepareProcess();
  Reporter reporter(entry.command);
  int status = runInvocation(entry, arguments, reporter);
  // Checked once here, after every path, as a pipeline expects of any tool:
  // output that did not arrive is a failure whatever the run answered.
  if (std::optional<std::string> reason = host::finishStandardOutput()) {
    reporter.line(reason->empty() ? "write error" : "write error: " + *reason);
    return kExitFailure;
  }
  return status;
}

}  // namespace bale
