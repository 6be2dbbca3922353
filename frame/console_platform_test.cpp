/*
 * Checks the path ConsolePlatform answers for a command-line argument and the text it writes to
 * stderr. The pick tests share a fixture that builds a small tree and starts in a sibling of the
 * picked folder, so that a change of the current directory shows. A successful pick is expected to
 * give a full path, and a failed one to leave the directory alone. The box tests touch no files:
 * they capture stderr around the calls and compare the text whole.
 */
#include "frame/console_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

// Must leave kNoChangeDir out: the file test passes this word alone and expects the folder to be
// entered.
constexpr std::uint32_t kUnbalerFlags = 0x81805;

class ConsolePickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "elsewhere" lies beside "cars", so "../cars" resolves from the starting folder.
    std::filesystem::create_directories(scratch_.path() / "cars" / "sub");
    scratch_.write("cars/CAR.VIV", "archive");
    std::filesystem::create_directory(scratch_.path() / "elsewhere");
    std::filesystem::current_path(scratch_.path() / "elsewhere");
  }

  static std::string cwd() { return std::filesystem::current_path().string(); }

  ScratchFolder scratch_;  // puts the starting folder back as it goes
};

TEST_F(ConsolePickTest, FileAnswersItsFullPathAndEntersItsFolder) {
  // The same file, spelt in the ways a user may type it.
  for (const std::string& given :
       {scratch_ / "cars/CAR.VIV", std::string("../cars/CAR.VIV"),
        std::string("../cars/sub/../CAR.VIV"), scratch_ / "cars/./CAR.VIV"}) {
    SCOPED_TRACE(given);
    // The previous round entered "cars"; without this reset the cwd check below would pass even if
    // the pick changed nothing.
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    ConsolePlatform platform("unbaler", given);
    Result<std::string> picked = platform.pickFile(kUnbalerFlags);
    // ASSERT rather than EXPECT, because value() is read next and needs a successful result.
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    EXPECT_EQ(picked.value(), scratch_ / "cars/CAR.VIV");
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

// With or without a final slash in the argument, the answer ends in exactly one, while the current
// directory is reported without it.
TEST_F(ConsolePickTest, FolderAnswersItselfWithASeparatorAndBecomesCurrent) {
  for (const std::string& given :
       {scratch_ / "cars", scratch_ / "cars/", std::string("../cars"), std::string("../cars/.")}) {
    SCOPED_TRACE(given);
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    ConsolePlatform platform("balesmith", given);
    Result<std::string> picked = platform.pickFile(0);
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    EXPECT_EQ(picked.value(), scratch_ / "cars/");
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

TEST_F(ConsolePickTest, NoChangeDirKeepsTheCurrentFolder) {
  ConsolePlatform platform("unbaler", "../cars/CAR.VIV");
  Result<std::string> picked = platform.pickFile(kUnbalerFlags | dialog_flags::kNoChangeDir);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  // The flag affects only the directory change; the relative argument is still answered as a full
  // path.
  EXPECT_EQ(picked.value(), scratch_ / "cars/CAR.VIV");
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

struct MissingCase {
  const char* label;
  std::string given;  // relative to the scratch folder
  int number;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.label;
}

class ConsoleMissingTest : public ConsolePickTest,
                           public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ConsoleMissingTest, FailsWithTheGivenPathAndStaysPut) {
  const MissingCase& c = GetParam();
  // An empty path has to stay empty; joined to the scratch folder it would name something that
  // exists.
  const std::string given = c.given.empty() ? "" : scratch_ / c.given;
  ConsolePlatform platform("unbaler", given);
  Result<std::string> picked = platform.pickFile(kUnbalerFlags);
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.failure().number, c.number);
  EXPECT_EQ(picked.failure().subject, given);
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

// A missing name in an existing folder is 53. A missing folder on the way is 76, and so is a
// regular file used as a folder. An empty path is 52.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsoleMissingTest,
    ::testing::Values(MissingCase{"MissingFile", "cars/GONE.VIV", kFileNotFound},
                      MissingCase{"MissingFolder", "trucks/CAR.VIV", kPathNotFound},
                      MissingCase{"UnderAFile", "cars/CAR.VIV/inner", kPathNotFound},
                      MissingCase{"Empty", "", kBadFileName}),
    [](const ::testing::TestParamInfo<MissingCase>& info) {
      // The label becomes part of the test's name, so it has to be unique and made of letters,
      // digits or underscores.
      return std::string(info.param.label);
    });

TEST(ConsoleBoxTest, BoxesAndReportsBecomeLinesOnStderr) {
  ConsolePlatform platform("unbaler", "CAR.VIV");
  Failure failure = makeFailure(kFileNotFound, "/tmp/cars/CAR.VIV");
  failure.source = "unbaler";

  ::testing::internal::CaptureStderr();
  // The title "Unbaler" is expected nowhere in the output; the subject follows the text after a
  // colon.
  platform.errorBox("Error # 75 : Path/File access error", "Unbaler", "/tmp/cars/car.fce");
  platform.reportFailure(failure);
  platform.note("3 members");
  const std::string lines = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(lines,
            "unbaler: Error # 75 : Path/File access error: /tmp/cars/car.fce\n"
            "unbaler: Error # 53 : File not found: /tmp/cars/CAR.VIV\n"
            "unbaler: 3 members\n");
}

TEST(ConsoleBoxTest, ReportWithoutSubjectEndsAtTheDescription) {
  ConsolePlatform platform("balesmith", "");
  ::testing::internal::CaptureStderr();
  // No source is set on this failure, so the "balesmith" prefix can only come from the
  // constructor's command.
  platform.reportFailure(makeFailure(kDiskFull));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "balesmith: Error # 61 : Disk full\n");
}

}  // namespace
}  // namespace bale
