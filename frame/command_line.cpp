/*
 * Turns a program's arguments into an Invocation by looking each word up in one table of
 * ProgramOption rows, and prints that same table as help. The maker functions fill in the rows;
 * parseCommandLine walks the words left to right, notes what each one asks for, and settles path,
 * names and job only after the walk. No callback of a row is run here. The Invocation points into
 * the caller's table, so the table must outlive it and its rows must stay where they are.
 */
#include "frame/command_line.h"

#include <algorithm>

#include "base/terminal_text.h"

namespace bale {

namespace {

// An option of that kind and those names, with its value's name if any.
ProgramOption named(ProgramOption::Kind kind, char shortName, std::string longName,
                    std::string help, std::string value = {}) {
  ProgramOption option;
  option.kind = kind;
  option.shortName = shortName;
  option.longName = std::move(longName);
  option.value = std::move(value);
  option.help = std::move(help);
  return option;
}

}  // namespace

ProgramOption programJob(
    char shortName, std::string longName, std::string help, std::string withoutPath,
    std::function<Status(const std::string& path, RunReporter& reporter)> job) {
  ProgramOption option =
      named(ProgramOption::Kind::kJob, shortName, std::move(longName), std::move(help));
  option.job = std::move(job);
  option.withoutPath = std::move(withoutPath);
  return option;
}

ProgramOption programSwitch(char shortName, std::string longName, std::string help,
                            std::function<void()> turnOn) {
  ProgramOption option =
      named(ProgramOption::Kind::kSwitch, shortName, std::move(longName), std::move(help));
  // Gives a switch without a value the same one-string signature as one with a value; the string
  // it ignores is the empty one the parser records for such a switch.
  option.turnOn = [turnOn = std::move(turnOn)](const std::string&) { turnOn(); };
  return option;
}

// This is a kSwitch too: the parser tells it from a plain switch only by `value` not being empty,
// which is what makes it ask for an argument.
ProgramOption programValue(char shortName, std::string longName, std::string value,
                           std::string help, std::function<void(const std::string&)> turnOn) {
  ProgramOption option = named(ProgramOption::Kind::kSwitch, shortName, std::move(longName),
                               std::move(help), std::move(value));
  option.turnOn = std::move(turnOn);
  return option;
}

ProgramOption outputFolderOption(char shortName, std::string longName, std::string value,
                                 std::string help) {
  return named(ProgramOption::Kind::kOutputFolder, shortName, std::move(longName), std::move(help),
               std::move(value));
}

namespace {

// Both the table rows and the comparisons in parseCommandLine use these, since frame options share
// one kind and are told apart by long name.
constexpr char kDesktop[] = "desktop";
constexpr char kHelp[] = "help";
constexpr char kVersion[] = "version";

ProgramOption frameOption(char shortName, std::string longName, std::string help) {
  return named(ProgramOption::Kind::kFrame, shortName, std::move(longName), std::move(help));
}

// "-C, --directory=DIR", or "    --desktop" where there is no short name.
std::string namesColumn(const ProgramOption& option) {
  // The four spaces are as wide as "-C, ", so the long names line up in either case.
  std::string names = option.shortName ? std::string("-") + option.shortName + ", " : "    ";
  names += "--" + option.longName;
  if (!option.value.empty()) names += "=" + option.value;
  return names;
}

// Starts from a fresh Invocation, so switches, paths or a folder read before the error are
// dropped.
Invocation usageError(std::string error) {
  Invocation invocation;
  invocation.action = Invocation::Action::kUsageError;
  invocation.error = std::move(error);
  return invocation;
}

std::string quoted(const std::string& text) {
  return "'" + terminalSafe(text) + "'";
}

// The option a long name names, whole or by a beginning that no other
// option shares; else the usage error's line.
std::pair<const ProgramOption*, std::string> longOption(std::span<const ProgramOption> options,
                                                        const std::string& name) {
  std::vector<const ProgramOption*> begun;
  for (const ProgramOption& option : options) {
    // A whole match wins at once, even after longer names were gathered, so an option whose name
    // begins another's can still be given.
    if (option.longName == name) return {&option, {}};
    // An empty name, as in "--=x", begins every long name and so is ambiguous in a table of
    // several options.
    if (option.longName.starts_with(name)) begun.push_back(&option);
  }
  if (begun.size() == 1) return {begun.front(), {}};
  if (begun.empty()) return {nullptr, "unknown option " + quoted("--" + name)};
  std::string error = "option " + quoted("--" + name) + " is ambiguous; possibilities:";
  for (const ProgramOption* option : begun) error += " '--" + option->longName + "'";
  return {nullptr, error};
}

const ProgramOption* shortOption(std::span<const ProgramOption> options, char name) {
  for (const ProgramOption& option : options) {
    if (option.shortName == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::vector<ProgramOption> frameOptions(std::string desktopHelp) {
  std::vector<ProgramOption> options;
  options.push_back(frameOption(0, kDesktop, std::move(desktopHelp)));
  options.push_back(frameOption('h', kHelp, "show this help"));
  options.push_back(frameOption(0, kVersion, "show the version"));
  return options;
}

std::string optionsHelp(std::span<const ProgramOption> options) {
  std::size_t width = 0;
  for (const ProgramOption& option : options) width = std::max(width, namesColumn(option).size());
  // Two spaces before the names and two after the widest: names 9 wide put the help, and its
  // continued lines, 13 columns in.
  const std::string indent(2 + width + 2, ' ');
  std::string help;
  for (const ProgramOption& option : options) {
    std::string names = namesColumn(option);
    help += "  " + names + std::string(width - names.size() + 2, ' ');
    for (char c : option.help) help += c == '\n' ? "\n" + indent : std::string(1, c);
    help += '\n';
  }
  return help;
}

Invocation parseCommandLine(const std::vector<std::string>& arguments,
                            std::span<const ProgramOption> options,
                            const std::string& namesOperand) {
  const bool takesNames = !namesOperand.empty();
  Invocation invocation;
  const ProgramOption* chosen = nullptr;
  std::vector<std::string> operands;
  // `value` only where the option takes one. --help and --version stop
  // the reading.
  auto take = [&](const ProgramOption& option, const std::string& value) {
    switch (option.kind) {
      case ProgramOption::Kind::kFrame:
        if (option.longName == kHelp) invocation.action = Invocation::Action::kHelp;
        if (option.longName == kVersion) invocation.action = Invocation::Action::kVersion;
        if (option.longName == kDesktop) invocation.desktop = true;
        break;
      case ProgramOption::Kind::kJob:
        chosen = &option;
        break;
      case ProgramOption::Kind::kOutputFolder:
        invocation.outputFolder = value;
        break;
      case ProgramOption::Kind::kSwitch:
        invocation.switches.emplace_back(&option, value);
        break;
    }
  };
  // During the walk only --help and --version change the action; a job or a path must not set it
  // before the end, or the words after it would go unread.
  auto stopped = [&] { return invocation.action != Invocation::Action::kDialogRun; };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty word and a lone "-" are operands; the size test also makes argument[1] safe to read
    // below.
    if (argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      arguments.end());
      break;
    } else if (argument[1] == '-') {
      std::size_t equals = argument.find('=');
      // Without "=" the count is npos and the name runs to the end of the word; in "--width=3" the
      // "=" is at 7, so 5 characters are taken from 2.
      std::string name = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
      auto [option, error] = longOption(options, name);
      if (!option) return usageError(error);
      std::string shown = quoted("--" + option->longName);
      std::string value;
      if (option->value.empty()) {
        if (equals != std::string::npos) {
          return usageError("option " + shown + " doesn't allow an argument");
        }
      } else if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next word is the value whatever it looks like, even "-3" or "--"; stepping `i` keeps
        // it from being read again as an option or operand.
        value = arguments[++i];
      } else {
        return usageError("option " + shown + " requires an argument");
      }
      if (!option->value.empty() && value.empty()) {
        return usageError("option " + shown + " needs a " + option->value + " that is not empty");
      }
      take(*option, value);
    } else {
      // Switches bundled after one dash; a value is the rest of the word,
      // or the next one.
      for (std::size_t at = 1; at < argument.size() && !stopped(); ++at) {
        const ProgramOption* option = shortOption(options, argument[at]);
        if (!option) return usageError("unknown option " + quoted(std::string("-") + argument[at]));
        std::string value;
        if (!option->value.empty()) {
          std::string shown = quoted(std::string("-") + argument[at]);
          if (at + 1 < argument.size()) {
            value = argument.substr(at + 1);
          } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
          } else {
            return usageError("option " + shown + " requires an argument");
          }
          if (value.empty()) {
            return usageError("option " + shown + " needs a " + option->value +
                              " that is not empty");
          }
          // The value has used up the word, so this ends the bundle: in "-LqW3" the 3 is W's value
          // and is not looked up as an option.
          at = argument.size();
        }
        take(*option, value);
      }
    }
    // Returns before the operands are counted, so "a b --help" gives help and not the error about
    // one path.
    if (stopped()) return invocation;
  }

  // Extra operands are names only where the program takes them and no job was chosen, wherever the
  // job stood among the words.
  if (operands.size() > 1 && (!takesNames || chosen)) {
    if (takesNames) {
      return usageError("option " + quoted("--" + chosen->longName) + " takes no " + namesOperand);
    }
    return usageError("one path at most");
  }
  if (!operands.empty()) {
    invocation.path = operands[0];
    invocation.names.assign(operands.begin() + 1, operands.end());
  }
  if (chosen) {
    if (operands.empty()) return usageError(chosen->withoutPath);
    invocation.action = Invocation::Action::kOption;
    invocation.option = chosen;
  } else if (!operands.empty()) {
    // With neither job nor operand the action stays kDialogRun, though switches, folder and
    // desktop may still be set.
    invocation.action = Invocation::Action::kPathRun;
  }
  return invocation;
}

}  // namespace bale
