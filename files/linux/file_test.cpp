#include "files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

// Each case is a name, relative to a scratch folder holding the file
// "file.txt" and the folder "folder", and the failure the kernel's answer to
// it must become.
struct ErrnoCase {
  const char* label;
  std::string name;
  int number;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) {
  *out << c.label;
}

class KernelErrorTest : public ::testing::TestWithParam<ErrnoCase> {
 protected:
  void SetUp() override {
    scratch_.write("file.txt", "bytes");
    std::filesystem::create_directory(scratch_.path() / "folder");
    std::filesystem::current_path(scratch_.path());
  }
  ScratchFolder scratch_;
};

TEST_P(KernelErrorTest, OpenForReadingAndFileSizeAnswerTheFailure) {
  const ErrnoCase& c = GetParam();
  // A name relative to the current folder must be judged as its full spelling is.
  for (const std::string& path : {c.name, scratch_ / c.name}) {
    SCOPED_TRACE(path);
    Result<File> opened = File::openForReading(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure().number, c.number);
    EXPECT_EQ(opened.failure().subject, path);

    Result<std::uint64_t> size = scratch_.open().fileSize(path, path);
    ASSERT_FALSE(size.ok());
    EXPECT_EQ(size.failure().number, c.number);
    EXPECT_EQ(size.failure().subject, path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, KernelErrorTest,
    ::testing::Values(ErrnoCase{"MissingFolder", "nowhere/file.txt", kPathNotFound},
                      ErrnoCase{"Folder", "folder", kPathFileAccess}),
    [](const ::testing::TestParamInfo<ErrnoCase>& info) { return std::string(info.param.label); });

TEST(FileTest, EmptyNameIsABadFileName) {
  Result<File> opened = File::openForReading("");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.failure().number, kBadFileName);
}

TEST(FileTest, DanglingLinkIsAMissingFile) {
  ScratchFolder scratch;
  std::filesystem::create_symlink(scratch / "gone.txt", scratch / "link.txt");
  Result<File> opened = File::openForReading(scratch / "link.txt");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.failure().number, kFileNotFound);
}

// A pipe with no writer blocks a plain open for reading forever. The open
// runs in a child under an alarm so that a regression fails instead of
// hanging the suite.
TEST(FileTest, PipeNamedLikeAFileIsRefusedWithoutBlocking) {
  ScratchFolder scratch;
  std::string pipe = scratch / "member.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  int status = testing::inChild([&] {
    ::alarm(20);
    Result<File> opened = File::openForReading(pipe);
    return opened.ok() ? 0 : opened.failure().number;
  });
  EXPECT_EQ(status, kPathFileAccess) << "-1: the open blocked";
}

// Root reads everything, so the refusals come from a child that gave it up.
TEST(FileTest, WhatTheUserMayNotReachIsPermissionDenied) {
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  scratch.write("secret.viv", "x");
  ::chmod((scratch / "secret.viv").c_str(), 0);
  std::filesystem::create_directory(scratch.path() / "closed");
  scratch.write("closed/car.viv", "x");
  ::chmod((scratch / "closed").c_str(), 0700);
  for (const std::string& path : {scratch / "secret.viv", scratch / "closed/car.viv"}) {
    int status = testing::asOrdinaryUser([&] {
      Result<File> opened = File::openForReading(path);
      return opened.ok() ? 0 : opened.failure().number;
    });
    EXPECT_EQ(status, kPermissionDenied) << path;
  }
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

TEST(FileTest, SameFileThroughLinksButNotACopy) {
  ScratchFolder scratch;
  scratch.write("car.viv", "same bytes");
  scratch.write("copy.viv", "same bytes");
  std::filesystem::create_symlink(scratch / "car.viv", scratch / "soft.viv");
  std::filesystem::create_hard_link(scratch / "car.viv", scratch / "hard.viv");
  Result<File> opened = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->isSameFileAs(scratch / "car.viv"));
  EXPECT_TRUE(opened->isSameFileAs(scratch / "soft.viv"));
  EXPECT_TRUE(opened->isSameFileAs(scratch / "hard.viv"));
  EXPECT_FALSE(opened->isSameFileAs(scratch / "copy.viv"));
  EXPECT_FALSE(opened->isSameFileAs(scratch / "missing.viv"));
}

TEST(FileTest, FileSizeFollowsLinks) {
  ScratchFolder scratch;
  scratch.write("data.bin", patternBytes(1234, 1));
  std::filesystem::create_symlink(scratch / "data.bin", scratch / "link.bin");
  Folder folder = scratch.open();
  ASSERT_TRUE(folder.fileSize("link.bin", "link.bin").ok());
  EXPECT_EQ(folder.fileSize("data.bin", "data.bin").value(), 1234u);
  EXPECT_EQ(folder.fileSize("link.bin", "link.bin").value(), 1234u);
}

}  // namespace
}  // namespace bale
