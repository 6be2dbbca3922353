/*
 * Checks the parser and the help text against one small option table. Each Case holds arguments
 * and the Invocation they should give, and a single parameterised test runs them all; a separate
 * test compares the printed help. Options are compared by address, so the parser must be handed
 * kTable itself and not a copy.
 */
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bale {
namespace {

using Action = Invocation::Action;

// A program's own options as the parser meets them, one of each kind, then
// the frame's; what they do is the program's matter.
std::vector<ProgramOption> table() {
  // The order counts: the pointers below pick rows by index, and the help test expects the rows in
  // this sequence.
  std::vector<ProgramOption> options = {
      programJob('c', "count", "count", "--count needs a file",
                 [](const std::string&, RunReporter&) { return Status(); }),
      programSwitch('L', "loud", "loud", [] {}),
      programSwitch('q', "quiet", "quiet", [] {}),
      programValue('W', "width", "N", "width", [](const std::string&) {}),
      outputFolderOption('C', "directory", "DIR", "folder"),
  };
  // The loop keeps the returned vector alive until it ends, so its rows can be moved out.
  for (ProgramOption& shared : frameOptions("boxes")) options.push_back(std::move(shared));
  return options;
}
// Must be defined before the pointers, as statics in one file are initialised in order; being
// const, it never reallocates under them.
const std::vector<ProgramOption> kTable = table();
const ProgramOption* const kCount = &kTable[0];
const ProgramOption* const kLoud = &kTable[1];
const ProgramOption* const kQuiet = &kTable[2];
const ProgramOption* const kWidth = &kTable[3];

using Switches = std::vector<std::pair<const ProgramOption*, std::string>>;

// Rows fill this by position, so a new field belongs at the end; what a row leaves out is expected
// to be empty, null or false.
struct Case {
  // Also the test's name in gtest, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  std::vector<std::string> arguments;
  Action action;
  // Rows leave out what they do not set, which gcc's -Wextra wants said.
  // NOLINTBEGIN(readability-redundant-member-init)
  std::string path = {};
  std::string error = {};  // the whole line of a usage error
  Switches switches = {};
  std::vector<std::string> names = {};
  std::optional<std::string> folder = {};
  // NOLINTEND(readability-redundant-member-init)
  bool desktop = false;
};

// Lets gtest print a failing row by its label; it is found through Case's namespace and has to
// stay in it.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesTheArguments) {
  const Case& c = GetParam();
  // The same table with and without names after the path.
  bool takesNames = !c.names.empty() || std::string(c.label).starts_with("Names");
  // The label matters where no names are expected: "NamesWithAJob" awaits an error that exists
  // only with "NAME" passed, and under another label it would get "one path at most".
  Invocation invocation = parseCommandLine(c.arguments, kTable, takesNames ? "NAME" : "");
  EXPECT_EQ(invocation.action, c.action);
  EXPECT_EQ(invocation.error, c.error);
  // A usage error carries only its action and line, so the other fields of such a row are not
  // compared.
  if (c.action == Action::kUsageError) return;
  EXPECT_EQ(invocation.path, c.path);
  // --count is the table's only job, so a kOption row can mean no other option.
  EXPECT_EQ(invocation.option, c.action == Action::kOption ? kCount : nullptr);
  // Compares address, value and order, so a switch given twice must appear twice.
  EXPECT_EQ(invocation.switches, c.switches);
  EXPECT_EQ(invocation.names, c.names);
  EXPECT_EQ(invocation.outputFolder, c.folder);
  EXPECT_EQ(invocation.desktop, c.desktop);
}

// The rows cover how words are split, which word wins and what is refused. "--lo" is enough for
// --loud, while "--d" begins both --directory and --desktop and is refused. "-Lh" still records
// the switch read before help stopped the walk, and "-h --bogus" never reaches the unknown option.
// Empty braces in a row only hold a place, as in "Desktop", where they lead up to the last field.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        Case{"None", {}, Action::kDialogRun},
        Case{"OnePath", {"cars/CAR.VIV"}, Action::kPathRun, "cars/CAR.VIV"},
        Case{"DashAloneIsAPath", {"-"}, Action::kPathRun, "-"},
        Case{"EmptyIsAPath", {""}, Action::kPathRun, ""},
        Case{"LongJob", {"--count", "a.viv"}, Action::kOption, "a.viv"},
        Case{"ShortJobAfterPath", {"a.viv", "-c"}, Action::kOption, "a.viv"},
        Case{"JobWithoutPath", {"--count"}, Action::kUsageError, "", "--count needs a file"},
        Case{"Desktop", {"--desktop", "a.viv"}, Action::kPathRun, "a.viv", "", {}, {}, {}, true},
        Case{"LongHelp", {"--help"}, Action::kHelp},
        Case{"ShortHelpBeatsLaterErrors", {"-h", "--bogus"}, Action::kHelp},
        Case{"HelpBeatsPaths", {"a", "b", "--help"}, Action::kHelp},
        Case{"HelpInABundle", {"-Lh"}, Action::kHelp, "", "", {{kLoud, ""}}},
        Case{"Version", {"--version"}, Action::kVersion},
        Case{"UnknownLong",
             {"--bogus", "a.viv"},
             Action::kUsageError,
             "",
             "unknown option '--bogus'"},
        Case{"UnknownShort", {"-x"}, Action::kUsageError, "", "unknown option '-x'"},
        Case{"UnknownInABundle", {"-Lx"}, Action::kUsageError, "", "unknown option '-x'"},
        Case{"UnknownEscaped",
             {"--\x1b[2J"},
             Action::kUsageError,
             "",
             "unknown option '--\\033[2J'"},
        Case{"LongBeginning", {"--lo", "a"}, Action::kPathRun, "a", "", {{kLoud, ""}}},
        Case{"UniqueBeginning", {"--ver"}, Action::kVersion},
        Case{"AmbiguousBetweenTwo",
             {"--d", "a"},
             Action::kUsageError,
             "",
             "option '--d' is ambiguous; possibilities: '--directory' '--desktop'"},
        Case{"SwitchWithValue",
             {"--loud=yes"},
             Action::kUsageError,
             "",
             "option '--loud' doesn't allow an argument"},
        Case{"ValueAfterEquals", {"--width=3"}, Action::kDialogRun, "", "", {{kWidth, "3"}}},
        Case{"ValueAsNextWord", {"--width", "-3"}, Action::kDialogRun, "", "", {{kWidth, "-3"}}},
        Case{"ShortValueJoined", {"-W3"}, Action::kDialogRun, "", "", {{kWidth, "3"}}},
        Case{"ShortValueNextWord", {"-W", "3", "a"}, Action::kPathRun, "a", "", {{kWidth, "3"}}},
        Case{"ValueEndsABundle",
             {"-LqW3"},
             Action::kDialogRun,
             "",
             "",
             {{kLoud, ""}, {kQuiet, ""}, {kWidth, "3"}}},
        Case{"ValueMissingLong",
             {"--width"},
             Action::kUsageError,
             "",
             "option '--width' requires an argument"},
        Case{"ValueMissingShort",
             {"a", "-LW"},
             Action::kUsageError,
             "",
             "option '-W' requires an argument"},
        Case{"ValueEmpty",
             {"--width="},
             Action::kUsageError,
             "",
             "option '--width' needs a N that is not empty"},
        Case{"ValueMayBeDashDash", {"-W", "--"}, Action::kDialogRun, "", "", {{kWidth, "--"}}},
        Case{"FolderJoined", {"-Cout", "a"}, Action::kPathRun, "a", "", {}, {}, "out"},
        Case{"FolderLastWins",
             {"-C", "one", "--directory=two", "a"},
             Action::kPathRun,
             "a",
             "",
             {},
             {},
             "two"},
        Case{"Bundle", {"-Lq", "a"}, Action::kPathRun, "a", "", {{kLoud, ""}, {kQuiet, ""}}},
        Case{"BundleWithJob", {"-qc", "a"}, Action::kOption, "a", "", {{kQuiet, ""}}},
        Case{"SwitchGivenTwice",
             {"-L", "--loud"},
             Action::kDialogRun,
             "",
             "",
             {{kLoud, ""}, {kLoud, ""}}},
        Case{"TwoPaths", {"a.viv", "b.viv"}, Action::kUsageError, "", "one path at most"},
        Case{"OddNameAfterDashDash", {"--", "-odd"}, Action::kPathRun, "-odd"},
        Case{"OptionsEndForGood", {"--", "--help"}, Action::kPathRun, "--help"},
        Case{"JobThenOddName", {"--count", "--", "-odd"}, Action::kOption, "-odd"},
        Case{"DashDashAlone", {"--"}, Action::kDialogRun},
        Case{"SwitchAfterDashDashIsAPath", {"--", "-L"}, Action::kPathRun, "-L"},
        Case{"NamesAfterThePath",
             {"a.viv", "x", "-L", "y"},
             Action::kPathRun,
             "a.viv",
             "",
             {{kLoud, ""}},
             {"x", "y"}},
        Case{
            "NamesAfterDashDash", {"a.viv", "--", "-x"}, Action::kPathRun, "a.viv", "", {}, {"-x"}},
        Case{"NamesWithAJob",
             {"-c", "a.viv", "x"},
             Action::kUsageError,
             "",
             "option '--count' takes no NAME"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(OptionsHelp, ListsEveryOptionWithItsValueInOneColumn) {
  // "-C, --directory=DIR" is the widest at 19, so each help text starts after 2 + 19 + 2 = 23
  // columns.
  EXPECT_EQ(optionsHelp(kTable),
            "  -c, --count          count\n"
            "  -L, --loud           loud\n"
            "  -q, --quiet          quiet\n"
            "  -W, --width=N        width\n"
            "  -C, --directory=DIR  folder\n"
            "      --desktop        boxes\n"
            "  -h, --help           show this help\n"
            "      --version        show the version\n");
  // A table of its own has its own width: "-a, --all" is 9 wide, so the second line is indented by
  // 13 spaces.
  std::vector<ProgramOption> wrapped = {programSwitch('a', "all", "first line\nsecond", [] {})};
  EXPECT_EQ(optionsHelp(wrapped), "  -a, --all  first line\n             second\n");
}

}  // namespace
}  // namespace bale
