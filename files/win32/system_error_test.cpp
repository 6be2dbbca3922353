#include "files/win32/system_error.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace bale {
namespace {

// What Windows users meet most, and what the report calls it.
TEST(Win32Error, EachErrorHasItsFailure) {
  struct Case {
    DWORD error;
    FailureNumber number;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},        {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_INVALID_DRIVE, kPathNotFound},         {ERROR_ACCESS_DENIED, kPermissionDenied},
      {ERROR_SHARING_VIOLATION, kPermissionDenied}, {ERROR_LOCK_VIOLATION, kPermissionDenied},
      {ERROR_WRITE_PROTECT, kPermissionDenied},     {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},          {ERROR_CRC, kDeviceIoError},
      {ERROR_GEN_FAILURE, kDeviceIoError},          {ERROR_HANDLE_EOF, kPastEndOfFile},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},   {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
      {ERROR_INVALID_NAME, kBadFileName},           {ERROR_FILENAME_EXCED_RANGE, kBadFileName},
      {ERROR_ALREADY_EXISTS, kPathFileAccess},      {ERROR_DIR_NOT_EMPTY, kPathFileAccess},
  };
  for (const Case& c : cases) {
    Failure failure = failureFromWin32(c.error, "car.fce");
    EXPECT_EQ(failure.number, c.number) << c.error;
    EXPECT_EQ(failure.subject, "car.fce");
    EXPECT_FALSE(failure.systemMessage.empty()) << c.error;
    EXPECT_EQ(failure.systemMessage.find('\n'), std::string::npos) << "one line: " << c.error;
  }
}

}  // namespace
}  // namespace bale
