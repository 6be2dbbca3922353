// What ReplacementFile promises on every host, in each way the host has of
// naming a finished file; each host's folder adds the cases only it can
// stage (signals, modes and owners, a process killed, what Windows keeps).
#include "files/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/replacement_file_test.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;

class ReplacementFileTest : public EachNamingWay {};

TEST_P(ReplacementFileTest, CommitReplacesALongerFileExactly) {
  const std::string old = patternBytes(5000, 1);
  const std::string fresh = patternBytes(100, 2);
  scratch.write("car.fce", old);
  Folder folder = scratch.open();

  Result<ReplacementFile> out = ReplacementFile::create(folder, "car.fce", "car.fce");
  ASSERT_TRUE(out.ok()) << failureReport(out.failure());
  ASSERT_TRUE(writeString(out.value(), fresh).ok());
  // Until the commit the name keeps its old bytes.
  EXPECT_EQ(scratch.read("car.fce"), old);

  Status committed = out->commit();
  ASSERT_TRUE(committed.ok()) << failureReport(committed.failure());
  EXPECT_EQ(scratch.read("car.fce"), fresh);
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"car.fce"});
}

TEST_P(ReplacementFileTest, DroppedWithoutCommitLeavesNothing) {
  std::filesystem::create_directory(scratch.path() / "sub");
  scratch.write("sub/car.fce", "old bytes");
  Folder sub = scratch.open("sub");
  {
    Result<ReplacementFile> existing = ReplacementFile::create(sub, "car.fce", "sub/car.fce");
    Result<ReplacementFile> fresh = ReplacementFile::create(sub, "new.fce", "sub/new.fce");
    ASSERT_TRUE(existing.ok() && fresh.ok());
    ASSERT_TRUE(writeString(existing.value(), patternBytes(20000, 3)).ok());
    ASSERT_TRUE(writeString(fresh.value(), "never").ok());
  }
  EXPECT_EQ(scratch.read("sub/car.fce"), "old bytes");
  EXPECT_EQ(scratch.list("sub"), std::vector<std::string>{"car.fce"});
}

// What the name holds is judged as itself: whatever is refused stays as it
// was, and the refused file leaves nothing behind. The file being read is
// kept under any of its names.
TEST_P(ReplacementFileTest, RefusesToReplaceWhatIsNoFile) {
  std::filesystem::create_directory(scratch.path() / "folder");
  scratch.write("folder/inside", "x");
  scratch.write("car.viv", "archive");
  std::filesystem::create_hard_link(scratch / "car.viv", scratch / "hard.viv");
  Result<File> reading = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(reading.ok());
  Folder folder = scratch.open();
  const std::vector<std::string> before = scratch.list();

  for (const char* name : {"folder", "car.viv", "hard.viv"}) {
    Status committed = replaceFile(folder, name, "bytes", {.keep = &reading.value()});
    ASSERT_FALSE(committed.ok()) << name;
    EXPECT_EQ(committed.failure().number, kPathFileAccess) << name;
    EXPECT_EQ(committed.failure().subject, name);
    EXPECT_EQ(committed.failure().systemMessage, "") << name;
  }
  EXPECT_EQ(scratch.list(), before);
  EXPECT_EQ(scratch.list("folder"), std::vector<std::string>{"inside"});
  EXPECT_EQ(scratch.read("car.viv"), "archive");

  Result<ReplacementFile> empty = ReplacementFile::create(folder, "", "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.failure().number, kBadFileName);
}

INSTANTIATE_TEST_SUITE_P(Namings, ReplacementFileTest, ::testing::ValuesIn(namingWays()),
                         [](const ::testing::TestParamInfo<NamingWay>& info) {
                           return info.param.label;
                         });

}  // namespace
}  // namespace bale
