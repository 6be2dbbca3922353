#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bale {
namespace {

using Action = Invocation::Action;

struct Case {
  const char* label;
  std::vector<std::string> arguments;
  bool offersList;
  Action action;
  std::string path;
  std::string errorPart;  // a piece the usage error must hold
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesTheArguments) {
  const Case& c = GetParam();
  Invocation invocation = parseCommandLine(c.arguments, c.offersList);
  EXPECT_EQ(invocation.action, c.action);
  EXPECT_EQ(invocation.path, c.path);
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
        Case{"LongList", {"--list", "a.viv"}, true, Action::kList, "a.viv", ""},
        Case{"ShortListAfterPath", {"a.viv", "-l"}, true, Action::kList, "a.viv", ""},
        Case{"ListNotOffered", {"--list", "a.viv"}, false, Action::kUsageError, "", "--list"},
        Case{"ShortListNotOffered", {"-l", "a.viv"}, false, Action::kUsageError, "", "-l"},
        Case{"ListWithoutPath", {"--list"}, true, Action::kUsageError, "", "--list"},
        Case{"LongHelp", {"--help"}, false, Action::kHelp, "", ""},
        Case{"ShortHelpBeatsLaterOption", {"-h", "--bogus"}, false, Action::kHelp, "", ""},
        Case{"HelpBeatsPaths", {"a", "b", "--help"}, true, Action::kHelp, "", ""},
        Case{"Version", {"--version"}, true, Action::kVersion, "", ""},
        Case{"UnknownOption", {"--bogus", "a.viv"}, true, Action::kUsageError, "", "--bogus"},
        Case{"UnknownShortOption", {"-x"}, false, Action::kUsageError, "", "-x"},
        Case{"TwoPaths", {"a.viv", "b.viv"}, false, Action::kUsageError, "", "one path"},
        Case{"TwoPathsWhileListing", {"-l", "a", "b"}, true, Action::kUsageError, "", "one path"},
        Case{"OddNameAfterDashDash", {"--", "-odd"}, false, Action::kPathRun, "-odd", ""},
        Case{"OptionsEndForGood", {"--", "--help"}, false, Action::kPathRun, "--help", ""},
        Case{"ListThenOddName", {"--list", "--", "-odd"}, true, Action::kList, "-odd", ""},
        Case{"DashDashAlone", {"--"}, false, Action::kDialogRun, "", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace bale
