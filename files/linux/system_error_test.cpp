#include "files/linux/system_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "testing/scratch_folder.h"

namespace bale {
namespace {

// Every error the programs can meet, and the failure it is to the user; the
// system's own words ride along for the report.
TEST(SystemError, EachErrnoHasItsFailure) {
  struct Case {
    int error;
    FailureNumber number;
  };
  const Case cases[] = {
      {ENOENT, kFileNotFound},    {ENOTDIR, kPathNotFound},     {EACCES, kPermissionDenied},
      {EPERM, kPermissionDenied}, {EROFS, kPermissionDenied},   {ENOSPC, kDiskFull},
      {EFBIG, kDiskFull},         {EDQUOT, kDiskFull},          {EIO, kDeviceIoError},
      {ESTALE, kDeviceIoError},   {EMFILE, kTooManyFiles},      {ENFILE, kTooManyFiles},
      {ENOMEM, kOutOfMemory},     {ENAMETOOLONG, kBadFileName}, {EILSEQ, kBadFileName},
      {EISDIR, kPathFileAccess},  {ELOOP, kPathFileAccess},     {EXDEV, kPathFileAccess},
      {ETXTBSY, kPathFileAccess}, {EEXIST, kPathFileAccess},    {EBUSY, kPathFileAccess},
  };
  for (const Case& c : cases) {
    Failure failure = failureFromErrno(c.error, "car.fce");
    EXPECT_EQ(failure.number, c.number) << std::strerror(c.error);
    EXPECT_EQ(failure.subject, "car.fce");
    EXPECT_EQ(failure.systemMessage, std::strerror(c.error));
  }
}

// A missing file is kFileNotFound where its folder is there, kPathNotFound
// where the folder on
// the way is missing too.
TEST(SystemError, AMissingFolderOnTheWayIsPathNotFound) {
  testing::ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "there");
  Folder folder = scratch.open();
  struct Case {
    const char* name;
    FailureNumber number;
  };
  for (const Case& c :
       {Case{"missing.txt", kFileNotFound}, Case{"there/missing.txt", kFileNotFound},
        Case{"nowhere/missing.txt", kPathNotFound},
        Case{"nowhere/deeper/missing.txt", kPathNotFound}}) {
    Failure failure = failureOfLookup(ENOENT, static_cast<int>(folder.handle()), c.name, c.name);
    EXPECT_EQ(failure.number, c.number) << c.name;
  }
}

}  // namespace
}  // namespace bale
