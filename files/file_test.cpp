// What File promises on every host; each host's folder adds the cases only
// it can stage (links, pipes, another user).
#include "files/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/folder.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

// Each case is a name, relative to a scratch folder holding the file
// "file.txt" and the folder "folder", and the failure the system's answer
// to it must become.
struct LookupCase {
  const char* label;
  std::string name;
  FailureNumber number;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
  *out << c.label;
}

class LookupFailureTest : public ::testing::TestWithParam<LookupCase> {
 protected:
  void SetUp() override {
    scratch_.write("file.txt", "bytes");
    std::filesystem::create_directory(scratch_.path() / "folder");
    std::filesystem::current_path(scratch_.path());
  }
  ScratchFolder scratch_;
};

TEST_P(LookupFailureTest, OpenForReadingAndFileSizeAnswerTheFailure) {
  const LookupCase& c = GetParam();
  // A name relative to the current folder must be judged as its full spelling is.
  for (const std::string& path : {c.name, scratch_ / c.name}) {
    SCOPED_TRACE(path);
    Result<File> opened = File::openForReading(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().number, c.number);
    EXPECT_EQ(opened.failure().subject, path);
  }
  Result<std::uint64_t> size = scratch_.open().fileSize(c.name, c.name);
  ASSERT_FALSE(size.ok());
  EXPECT_EQ(size.failure().number, c.number);
  EXPECT_EQ(size.failure().subject, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookupFailureTest,
    ::testing::Values(LookupCase{"MissingFolder", "nowhere/file.txt", kPathNotFound},
                      LookupCase{"Folder", "folder", kPathFileAccess}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

TEST(FileTest, EmptyNameIsABadFileName) {
  Result<File> opened = File::openForReading("");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.failure().number, kBadFileName);
}

TEST(FileTest, ReadsAtAnyOffsetAndShortOnlyAtTheEnd) {
  ScratchFolder scratch;
  const std::string bytes = patternBytes(10000, 7);
  scratch.write("data.bin", bytes);
  Result<File> opened = File::openForReading(scratch / "data.bin");
  ASSERT_TRUE(opened.ok()) << failureReport(opened.failure());
  EXPECT_EQ(opened->path(), scratch / "data.bin");
  EXPECT_EQ(opened->size().value(), bytes.size());
  struct Case {
    std::uint64_t offset;
    std::size_t got;
  };
  const Case cases[] = {{0, 16}, {5000, 16}, {9990, 10}, {10000, 0}, {1ull << 40, 0}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(16);
    Result<std::size_t> read = opened->readAt(c.offset, buffer);
    ASSERT_TRUE(read.ok()) << c.offset;
    ASSERT_EQ(read.value(), c.got) << c.offset;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.got)),
              bytes.substr(std::min<std::uint64_t>(c.offset, bytes.size()), c.got));
  }
}

TEST(FileTest, EmptyFileReadsNothing) {
  ScratchFolder scratch;
  scratch.write("empty.bin", "");
  Result<File> opened = File::openForReading(scratch / "empty.bin");
  ASSERT_TRUE(opened.ok());
  std::vector<std::uint8_t> buffer(16);
  Result<std::size_t> read = opened->readAt(0, buffer);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), 0u);
  EXPECT_EQ(opened->size().value(), 0u);
}

// A hard link is the file itself under another name; a copy of its bytes
// is not. (Symbolic links: files/linux/file_test.cpp.)
TEST(FileTest, SameFileUnderAnotherNameButNotACopy) {
  ScratchFolder scratch;
  scratch.write("car.viv", "same bytes");
  scratch.write("copy.viv", "same bytes");
  std::filesystem::create_hard_link(scratch / "car.viv", scratch / "hard.viv");
  Result<File> opened = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->isSameFileAs(scratch / "car.viv"));
  EXPECT_TRUE(opened->isSameFileAs(scratch / "hard.viv"));
  EXPECT_FALSE(opened->isSameFileAs(scratch / "copy.viv"));
  EXPECT_FALSE(opened->isSameFileAs(scratch / "missing.viv"));
}

}  // namespace
}  // namespace bale
