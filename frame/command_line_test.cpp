#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bale {
namespace {

using Action = Invocation::Action;

// A program's own options as the parser meets them, a job and a switch;
// what they do is the program's matter.
const std::vector<ProgramOption> kOwnOptions = {
    programJob("--count", "-c", "--count needs a file",
               [](const std::string&, RunReporter&) { return Status(); }),
    programSwitch("--loud", "-L", [] {})};
const ProgramOption* const kLoud = &kOwnOptions[1];
const std::vector<ProgramOption> kNoOwnOptions;

struct Case {
  const char* label;
  std::vector<std::string> arguments;
  bool hasOwnOption;  // the program offers --count
  Action action;
  std::string path;
  std::string errorPart;  // a piece the usage error must hold
  // Rows without switches leave it out, which gcc's -Wextra wants said.
  std::vector<const ProgramOption*> switches = {};  // NOLINT(readability-redundant-member-init)
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesTheArguments) {
  const Case& c = GetParam();
  Invocation invocation =
      parseCommandLine(c.arguments, c.hasOwnOption ? kOwnOptions : kNoOwnOptions);
  EXPECT_EQ(invocation.action, c.action);
  EXPECT_EQ(invocation.path, c.path);
  EXPECT_EQ(invocation.option, c.action == Action::kOption ? &kOwnOptions[0] : nullptr);
  EXPECT_EQ(invocation.switches, c.switches);
  if (c.action == Action::kUsageError) {
    EXPECT_NE(invocation.error.find(c.errorPart), std::string::npos) << invocation.error;
  } else {
    EXPECT_EQ(invocation.error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        Case{"None", {}, true, Action::kDialogRun, "", ""},
        Case{"OnePath", {"cars/CAR.VIV"}, false, Action::kPathRun, "cars/CAR.VIV", ""},
        Case{"DashAloneIsAPath", {"-"}, false, Action::kPathRun, "-", ""},
        Case{"LongOwnOption", {"--count", "a.viv"}, true, Action::kOption, "a.viv", ""},
        Case{"ShortOwnOptionAfterPath", {"a.viv", "-c"}, true, Action::kOption, "a.viv", ""},
        Case{"OwnOptionOfNoOtherProgram",
             {"--count", "a.viv"},
             false,
             Action::kUsageError,
             "",
             "--count"},
        Case{"ShortOwnOptionOfNoOtherProgram",
             {"-c", "a.viv"},
             false,
             Action::kUsageError,
             "",
             "-c"},
        Case{"OwnOptionWithoutPath",
             {"--count"},
             true,
             Action::kUsageError,
             "",
             "--count needs a file"},
        Case{"LongHelp", {"--help"}, false, Action::kHelp, "", ""},
        Case{"ShortHelpBeatsLaterOption", {"-h", "--bogus"}, false, Action::kHelp, "", ""},
        Case{"HelpBeatsPaths", {"a", "b", "--help"}, true, Action::kHelp, "", ""},
        Case{"Version", {"--version"}, true, Action::kVersion, "", ""},
        Case{"UnknownOption", {"--bogus", "a.viv"}, true, Action::kUsageError, "", "--bogus"},
        Case{"UnknownShortOption", {"-x"}, false, Action::kUsageError, "", "-x"},
        Case{"TwoPaths", {"a.viv", "b.viv"}, false, Action::kUsageError, "", "one path"},
        Case{"TwoPathsWithOwnOption", {"-c", "a", "b"}, true, Action::kUsageError, "", "one path"},
        Case{"OddNameAfterDashDash", {"--", "-odd"}, false, Action::kPathRun, "-odd", ""},
        Case{"OptionsEndForGood", {"--", "--help"}, false, Action::kPathRun, "--help", ""},
        Case{"OwnOptionThenOddName", {"--count", "--", "-odd"}, true, Action::kOption, "-odd", ""},
        Case{"DashDashAlone", {"--"}, false, Action::kDialogRun, "", ""},
        Case{"SwitchWithPath", {"--loud", "a.viv"}, true, Action::kPathRun, "a.viv", "", {kLoud}},
        Case{"SwitchWithoutPath", {"-L"}, true, Action::kDialogRun, "", "", {kLoud}},
        Case{"SwitchBesideJob", {"a.viv", "-L", "-c"}, true, Action::kOption, "a.viv", "", {kLoud}},
        Case{
            "SwitchGivenTwice", {"-L", "--loud"}, true, Action::kDialogRun, "", "", {kLoud, kLoud}},
        Case{"SwitchOfNoOtherProgram", {"--loud", "a"}, false, Action::kUsageError, "", "--loud"},
        Case{"SwitchAfterDashDashIsAPath", {"--", "-L"}, true, Action::kPathRun, "-L", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace bale
