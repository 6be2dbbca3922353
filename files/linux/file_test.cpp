// File on Linux: what links, pipes and another user make of it; the
// contract itself is files/file_test.cpp.
#include "files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/folder.h"
#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

// A folder takes a full path as the kernel does, as it stands.
TEST(LinuxFileTest, AFolderLooksUpAFullPathAsItStands) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "folder");
  const Folder elsewhere = scratch.open("folder");
  struct Case {
    std::string path;
    FailureNumber number;
  };
  for (const Case& c : {Case{scratch / "nowhere/file.txt", kPathNotFound},
                        Case{scratch / "folder", kPathFileAccess}}) {
    Result<std::uint64_t> size = elsewhere.fileSize(c.path, c.path);
    ASSERT_FALSE(size.ok()) << c.path;
    EXPECT_EQ(size.failure().number, c.number) << c.path;
    EXPECT_EQ(size.failure().subject, c.path);
  }
}

TEST(LinuxFileTest, DanglingLinkIsAMissingFile) {
  ScratchFolder scratch;
  std::filesystem::create_symlink(scratch / "gone.txt", scratch / "link.txt");
  Result<File> opened = File::openForReading(scratch / "link.txt");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.failure().number, kFileNotFound);
}

// A pipe with no writer blocks a plain open for reading forever. The open
// runs in a child under an alarm so that a regression fails instead of
// hanging the suite.
TEST(LinuxFileTest, PipeNamedLikeAFileIsRefusedWithoutBlocking) {
  ScratchFolder scratch;
  std::string pipe = scratch / "member.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  int status = testing::inChild([&] {
    ::alarm(20);
    Result<File> opened = File::openForReading(pipe);
    return opened.ok() ? 0 : numberValue(opened.failure().number);
  });
  EXPECT_EQ(status, numberValue(kPathFileAccess)) << "-1: the open blocked";
}

// Root reads everything, so the refusals come from a child that gave it up.
TEST(LinuxFileTest, WhatTheUserMayNotReachIsPermissionDenied) {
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
      return opened.ok() ? 0 : numberValue(opened.failure().number);
    });
    EXPECT_EQ(status, numberValue(kPermissionDenied)) << path;
  }
}

TEST(LinuxFileTest, SameFileThroughASymbolicLink) {
  ScratchFolder scratch;
  scratch.write("car.viv", "bytes");
  std::filesystem::create_symlink(scratch / "car.viv", scratch / "soft.viv");
  std::filesystem::create_symlink(scratch / "missing.viv", scratch / "dangling.viv");
  Result<File> opened = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(opened->isSameFileAs(scratch / "soft.viv"));
  EXPECT_FALSE(opened->isSameFileAs(scratch / "dangling.viv"));
}

TEST(LinuxFileTest, FileSizeFollowsLinks) {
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
