#include "frame/program_main.h"

#include <iostream>
#include <optional>
#include <vector>

#include "frame/host.h"
#include "frame/line_reporter.h"
#include "frame/reporter.h"

namespace bale {

std::vector<ProgramOption> optionTable(const ProgramEntry& entry) {
  std::vector<ProgramOption> table = entry.options;
  for (ProgramOption& shared : frameOptions(entry.desktopHelp)) table.push_back(std::move(shared));
  return table;
}

std::string helpText(const ProgramEntry& entry) {
  return entry.synopsis + entry.about + "\nOptions:\n" + optionsHelp(optionTable(entry)) + "\n" +
         entry.epilogue;
}

int finishRun(const ProgramEntry& entry, RunReporter& reporter, const Result<Completion>& outcome) {
  if (outcome.ok()) return outcome.value() == Completion::kWhole ? kExitDone : kExitFailure;
  Failure failure = outcome.failure();
  if (failure.source.empty()) failure.source = entry.design.name;
  reporter.reportFailure(failure);
  return kExitFailure;
}

namespace {

// A pick of nothing is a run that is done.
Result<Completion> runOn(const ProgramEntry& entry, Result<SourcePick> picked,
                         OutputFolder& outputs, RunReporter& reporter) {
  BALE_ASSIGN_OR_RETURN(SourcePick source, std::move(picked));
  if (!source.chosen()) return Completion::kWhole;
  RunPlaces places{std::move(source), std::move(outputs)};
  return entry.run(places, reporter);
}

// The output folder an option named, resolved before the pick may move the
// current directory; the source's own folder otherwise.
Result<OutputFolder> outputsOf(const Invocation& invocation) {
  if (!invocation.outputFolder) return OutputFolder();
  return OutputFolder::given(*invocation.outputFolder);
}

int runInvocation(const ProgramEntry& entry, const std::vector<std::string>& arguments,
                  const Reporter& reporter) {
  const std::vector<ProgramOption> table = optionTable(entry);
  Invocation invocation = parseCommandLine(arguments, table, entry.namesOperand);
  for (const auto& [on, value] : invocation.switches) on->turnOn(value);
  if (entry.takeNames && !invocation.names.empty()) entry.takeNames(invocation.names);
  const std::uint32_t flagWord = entry.design.flagWord;
  switch (invocation.action) {
    case Invocation::Action::kHelp:
      std::cout << helpText(entry);
      return kExitDone;
    case Invocation::Action::kVersion:
      std::cout << entry.command << " " << entry.version << "\n";
      return kExitDone;
    case Invocation::Action::kUsageError:
      reporter.usage(invocation.error);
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
      std::unique_ptr<Desktop> desktop =
          invocation.desktop || !host::linesReachUser()
              ? host::loadDesktop(entry.design, entry.command, &whyNot)
              : nullptr;
      if (desktop) desktop->startedWithPath();
      LineReporter lines(entry.command);
      RunReporter& shown = desktop ? static_cast<RunReporter&>(*desktop) : lines;
      Result<OutputFolder> outputs = outputsOf(invocation);
      if (!outputs.ok()) return finishRun(entry, shown, outputs.failure());
      return finishRun(entry, shown,
                       runOn(entry, pickSource(invocation.path, flagWord), outputs.value(), shown));
    }
    case Invocation::Action::kDialogRun:
      break;
  }
  std::string whyNot;
  std::unique_ptr<Desktop> desktop = host::loadDesktop(entry.design, entry.command, &whyNot);
  if (!desktop) {
    reporter.usage(whyNot + "; give a path on the command line.");
    return kExitUsage;
  }
  Result<OutputFolder> outputs = outputsOf(invocation);
  if (!outputs.ok()) return finishRun(entry, *desktop, outputs.failure());
  return finishRun(entry, *desktop,
                   runOn(entry, pickSource(*desktop, flagWord), outputs.value(), *desktop));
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
