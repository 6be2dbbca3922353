/*
 * Checks ConsolePlatform together with pickSource: the path answered, the folder held open and the
 * current directory afterwards. The fixture lays out a small tree with a symbolic link whose
 * parent differs between the kernel's view and a textual one, then starts in a sibling folder.
 * Successful picks keep a file's path as typed and compare folders by identity rather than by
 * spelling. The box tests stand apart and compare captured stderr text whole.
 */
#include "frame/console_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/source_pick.h"
#include "testing/scratch_folder.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

// Taken from the program's own design, so the tests follow its flags. The file test relies on
// kNoChangeDir being absent from them.
const std::uint32_t kUnbalerFlags = unbalerDesign().flagWord;

class ConsolePickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch_.path() / "cars" / "sub");
    scratch_.write("cars/CAR.VIV", "archive");
    std::filesystem::create_directory(scratch_.path() / "elsewhere");
    // "link/.." is the folder "cars" to the kernel, the scratch folder to a
    // lexical tidy-up.
    std::filesystem::create_directory_symlink("cars/sub", scratch_.path() / "link");
    // Starting beside "cars" makes the relative paths below resolve and an entered folder
    // noticeable.
    std::filesystem::current_path(scratch_.path() / "elsewhere");
  }

  static std::string cwd() { return std::filesystem::current_path().string(); }

  ScratchFolder scratch_;  // puts the starting folder back as it goes
};

// The path a user typed is answered as it stands, a relative one still
// relative to the current folder; its folder is the one the kernel
// reaches, held open and entered.
TEST_F(ConsolePickTest, FileIsAnsweredAsTypedAndItsFolderEntered) {
  // Opened once before the loop as the reference that the picked folders are compared with.
  const Folder cars = scratch_.open("cars");
  for (const std::string& given :
       {scratch_ / "cars/CAR.VIV", std::string("../cars/CAR.VIV"),
        std::string("../cars/sub/../CAR.VIV"), std::string("../link/../CAR.VIV")}) {
    SCOPED_TRACE(given);
    // The pick before this one entered "cars"; starting over keeps the cwd check meaningful.
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    ConsolePlatform platform("unbaler", given);
    Result<SourcePick> picked = pickSource(platform, kUnbalerFlags);
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    // The answer is the argument itself, with "..", "sub/.." and the link left in place.
    EXPECT_EQ(picked->path, given);
    EXPECT_EQ(picked->name, "CAR.VIV");
    // For "../link/../CAR.VIV" the kernel follows the link to "cars/sub" and then goes up to
    // "cars". Tidying the text first would give the scratch folder, where there is no CAR.VIV.
    EXPECT_TRUE(picked->folder->isSameFolderAs(cars));
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

TEST_F(ConsolePickTest, FolderAnswersItselfWithASeparatorAndBecomesCurrent) {
  for (const std::string& given :
       {scratch_ / "cars", scratch_ / "cars/", std::string("../cars"), std::string("../link/..")}) {
    SCOPED_TRACE(given);
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    ConsolePlatform platform("balesmith", given);
    Result<SourcePick> picked = pickSource(platform, 0);
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    // Only the last character is checked, because the rest keeps the user's spelling and differs
    // from round to round.
    EXPECT_EQ(picked->path.back(), '/');
    // Nothing follows the final separator, so a picked folder has no file name.
    EXPECT_EQ(picked->name, "");
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

// The folder comes from the path, never from the current directory: with
// kNoChangeDir the run still holds the file's own folder.
TEST_F(ConsolePickTest, NoChangeDirKeepsTheCurrentFolderButNotTheRunsFolder) {
  ConsolePlatform platform("unbaler", "../cars/CAR.VIV");
  Result<SourcePick> picked = pickSource(platform, kUnbalerFlags | dialog_flags::kNoChangeDir);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  // The held folder is "cars" although the current directory, checked next, has not moved.
  EXPECT_TRUE(picked->folder->isSameFolderAs(scratch_.open("cars")));
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

struct MissingCase {
  const char* label;
  std::string given;  // relative to the scratch folder
  FailureNumber number;
};

// Lets GoogleTest show the label instead of dumping the struct's bytes when it prints a parameter.
void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.label;
}

class ConsoleMissingTest : public ConsolePickTest,
                           public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ConsoleMissingTest, FailsWithTheGivenPathAndStaysPut) {
  const MissingCase& c = GetParam();
  // Joining an empty path to the scratch folder would name a real folder and lose the case under
  // test.
  const std::string given = c.given.empty() ? "" : scratch_ / c.given;
  ConsolePlatform platform("unbaler", given);
  Result<SourcePick> picked = pickSource(platform, kUnbalerFlags);
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.failure().number, c.number);
  // The failure carries the argument exactly as given, so the user sees the path they typed.
  EXPECT_EQ(picked.failure().subject, given);
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

// "trucks" does not exist, so the folder on the way is what is missing (76); an empty path is a
// bad file name (52).
INSTANTIATE_TEST_SUITE_P(Paths, ConsoleMissingTest,
                         ::testing::Values(MissingCase{"MissingFolder", "trucks/CAR.VIV",
                                                       kPathNotFound},
                                           MissingCase{"Empty", "", kBadFileName}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                           // Becomes part of the test's name, so labels must be unique and hold
                           // only letters, digits or underscores.
                           return std::string(info.param.label);
                         });

TEST(ConsoleBoxTest, BoxesAndReportsBecomeLinesOnStderr) {
  ConsolePlatform platform("unbaler", "CAR.VIV");
  Failure failure = makeFailure(kFileNotFound, "/tmp/cars/CAR.VIV");
  failure.source = "unbaler";

  ::testing::internal::CaptureStderr();
  // The box's title does not show up in the expected lines; the prefix is the command given to the
  // constructor.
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
  // With an empty subject the line must stop after "Disk full", with no trailing colon. The
  // failure has no source either, so the prefix comes from the command.
  platform.reportFailure(makeFailure(kDiskFull));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "balesmith: Error # 61 : Disk full\n");
}

}  // namespace
}  // namespace bale
