/*
 * Turns a command line into one exit status. programMain prepares the host, lets runInvocation
 * choose between help, a usage error, an option's job and a run, and closes standard output last.
 * Both kinds of run go through pickSource, runOn and finishRun, so a failed pick and a failed run
 * are reported alike.
 */
#include "frame/program_main.h"

#include <iostream>
#include <optional>
#include <vector>

#include "frame/host.h"
#include "frame/line_reporter.h"
#include "frame/reporter.h"

namespace bale {

int finishRun(const ProgramEntry& entry, RunReporter& reporter, const Result<Completion>& outcome) {
  // A completion other than kWhole exits with kExitFailure but reports nothing here.
  if (outcome.ok()) return outcome.value() == Completion::kWhole ? kExitDone : kExitFailure;
  Failure failure = outcome.failure();
  // A source that is already set stays; a desktop shows it as the box's title.
  if (failure.source.empty()) failure.source = entry.design.name;
  reporter.reportFailure(failure);
  return kExitFailure;
}

namespace {

// A pick of nothing is a run that is done.
Result<Completion> runOn(const ProgramEntry& entry, Result<SourcePick> picked,
                         RunReporter& reporter) {
  BALE_ASSIGN_OR_RETURN(SourcePick source, std::move(picked));
  if (!source.chosen()) return Completion::kWhole;
  return entry.run(source, reporter);
}

int runInvocation(const ProgramEntry& entry, const std::vector<std::string>& arguments,
                  const Reporter& reporter) {
  Invocation invocation = parseCommandLine(arguments, entry.options);
  // Switches take effect before any job or run starts.
  for (const ProgramOption* on : invocation.switches) on->turnOn();
  const std::uint32_t flagWord = entry.design.flagWord;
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
      LineReporter lines(entry.command);
      Status done = invocation.option->job(invocation.path, lines);
      if (!done.ok()) return finishRun(entry, lines, done.failure());
      return finishRun(entry, lines, Completion::kWhole);
    }
    case Invocation::Action::kPathRun: {
      std::string whyNot;
      // A desktop that cannot be loaded is no error here: the path is known, so the run goes on
      // with lines and whyNot is dropped.
      std::unique_ptr<Desktop> desktop =
          invocation.desktop || !host::linesReachUser()
              ? host::loadDesktop(entry.design, entry.command, &whyNot)
              : nullptr;
      // Must come before the run, as nothingDone shows nothing until this is set.
      if (desktop) desktop->startedWithPath();
      LineReporter lines(entry.command);
      RunReporter& shown = desktop ? static_cast<RunReporter&>(*desktop) : lines;
      return finishRun(entry, shown, runOn(entry, pickSource(invocation.path, flagWord), shown));
    }
    case Invocation::Action::kDialogRun:
      break;
  }
  std::string whyNot;
  std::unique_ptr<Desktop> desktop = host::loadDesktop(entry.design, entry.command, &whyNot);
  // Without a dialog there is no way to ask for a source, so this ends as a usage error.
  if (!desktop) {
    reporter.usage(whyNot + "; give a path on the command line.", entry.usage);
    return kExitUsage;
  }
  return finishRun(entry, *desktop, runOn(entry, pickSource(*desktop, flagWord), *desktop));
}

}  // namespace

int programMain(const ProgramEntry& entry, const std::vector<std::string>& arguments) {
  host::prepareProcess();
  Reporter reporter(entry.command);
  // The status is held back until standard output is closed: a run that answered kExitDone still
  // ends as kExitFailure when its last bytes were lost.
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
