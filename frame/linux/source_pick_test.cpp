#include "frame/source_pick.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/line_reporter.h"
#include "testing/scratch_folder.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

const std::uint32_t kUnbalerFlags = unbalerDesign().flagWord;

class GivenPathPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch_.path() / "cars" / "sub");
    scratch_.write("cars/CAR.VIV", "archive");
    std::filesystem::create_directory(scratch_.path() / "elsewhere");
    // "link/.." is the folder "cars" to the kernel, the scratch folder to a
    // lexical tidy-up.
    std::filesystem::create_directory_symlink("cars/sub", scratch_.path() / "link");
    std::filesystem::current_path(scratch_.path() / "elsewhere");
  }

  static std::string cwd() { return std::filesystem::current_path().string(); }

  ScratchFolder scratch_;  // puts the starting folder back as it goes
};

// The path a user typed is answered as it stands, a relative one still
// relative to the current folder; its folder is the one the kernel
// reaches, held open and entered.
TEST_F(GivenPathPickTest, FileIsAnsweredAsTypedAndItsFolderEntered) {
  const Folder cars = scratch_.open("cars");
  for (const std::string& given :
       {scratch_ / "cars/CAR.VIV", std::string("../cars/CAR.VIV"),
        std::string("../cars/sub/../CAR.VIV"), std::string("../link/../CAR.VIV")}) {
    SCOPED_TRACE(given);
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    Result<SourcePick> picked = pickSource(given, kUnbalerFlags);
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    EXPECT_EQ(picked->path, given);
    EXPECT_EQ(picked->name, "CAR.VIV");
    EXPECT_TRUE(picked->folder->isSameFolderAs(cars));
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

TEST_F(GivenPathPickTest, FolderAnswersItselfWithASeparatorAndBecomesCurrent) {
  for (const std::string& given :
       {scratch_ / "cars", scratch_ / "cars/", std::string("../cars"), std::string("../link/..")}) {
    SCOPED_TRACE(given);
    std::filesystem::current_path(scratch_.path() / "elsewhere");
    Result<SourcePick> picked = pickSource(given, 0);
    ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
    EXPECT_EQ(picked->path.back(), '/');
    EXPECT_EQ(picked->name, "");
    EXPECT_EQ(cwd(), scratch_ / "cars");
  }
}

// The folder comes from the path, never from the current directory: with
// kNoChangeDir the run still holds the file's own folder.
TEST_F(GivenPathPickTest, NoChangeDirKeepsTheCurrentFolderButNotTheRunsFolder) {
  Result<SourcePick> picked =
      pickSource("../cars/CAR.VIV", kUnbalerFlags | dialog_flags::kNoChangeDir);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  EXPECT_TRUE(picked->folder->isSameFolderAs(scratch_.open("cars")));
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

// A dialog closed without a choice: no folder held, none entered, and the
// frame starts no run.
TEST_F(GivenPathPickTest, NothingChosenHoldsNoFolderAndStaysPut) {
  Result<SourcePick> picked = holdPicked("", kUnbalerFlags);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  EXPECT_FALSE(picked->chosen());
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

struct MissingCase {
  const char* label;
  std::string given;  // relative to the scratch folder
  FailureNumber number;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.label;
}

class GivenPathMissingTest : public GivenPathPickTest,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(GivenPathMissingTest, FailsWithTheGivenPathAndStaysPut) {
  const MissingCase& c = GetParam();
  const std::string given = c.given.empty() ? "" : scratch_ / c.given;
  Result<SourcePick> picked = pickSource(given, kUnbalerFlags);
  ASSERT_FALSE(picked.ok());
  EXPECT_EQ(picked.failure().number, c.number);
  EXPECT_EQ(picked.failure().subject, given);
  EXPECT_EQ(cwd(), scratch_ / "elsewhere");
}

INSTANTIATE_TEST_SUITE_P(Paths, GivenPathMissingTest,
                         ::testing::Values(MissingCase{"MissingFolder", "trucks/CAR.VIV",
                                                       kPathNotFound},
                                           MissingCase{"Empty", "", kBadFileName}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(LineReporterTest, BoxesAndReportsBecomeLinesOnStderr) {
  LineReporter lines("unbaler");
  Failure failure = makeFailure(kFileNotFound, "/tmp/cars/CAR.VIV");
  failure.source = "unbaler";

  ::testing::internal::CaptureStderr();
  lines.errorBox("Error # 75 : Path/File access error", "Unbaler", "/tmp/cars/car.fce");
  lines.reportFailure(failure);
  lines.note("3 members");
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(written,
            "unbaler: Error # 75 : Path/File access error: /tmp/cars/car.fce\n"
            "unbaler: Error # 53 : File not found: /tmp/cars/CAR.VIV\n"
            "unbaler: 3 members\n");
}

TEST(LineReporterTest, ReportWithoutSubjectEndsAtTheDescription) {
  LineReporter lines("balesmith");
  ::testing::internal::CaptureStderr();
  lines.reportFailure(makeFailure(kDiskFull));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "balesmith: Error # 61 : Disk full\n");
}

}  // namespace
}  // namespace bale
