/*
 * Checks how Windows error codes become failures, and how the system's messages are trimmed before
 * they go into a report. The first test sends codes through failureFromWin32, which covers the
 * mapping table, the subject and the message together. The second calls withoutClosingStop
 * directly with fixed texts, so its results don't depend on the language of the machine.
 */
#include "files/win32/system_error.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "files/win32/wide.h"

namespace bale {
namespace {

// What Windows users meet most, and what the report calls it.
TEST(Win32Error, EachErrorHasItsFailure) {
  struct Case {
    DWORD error;
    FailureNumber number;
  };
  // The last two codes have no entry in the mapping table, so they pin the fallback,
  // kPathFileAccess.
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
    // Holds even for a code the system has no text for, since win32Message then returns "error "
    // and the number.
    EXPECT_FALSE(failure.systemMessage.empty()) << c.error;
    // Trimming works only at the end of a message, so this would catch a line break left in the
    // middle.
    EXPECT_EQ(failure.systemMessage.find('\n'), std::string::npos) << "one line: " << c.error;
  }
}

// A reason follows the subject inside brackets: the full stop that closes
// it in the system's language goes, whatever the script, and only that.
TEST(Win32Error, AReasonLosesItsClosingFullStopInEveryScript) {
  struct Case {
    const wchar_t* message;
    const wchar_t* reason;
  };
  // "Wait...\r\n" loses its line end and then one dot, leaving "Wait..". "Version 1.2" ends in a
  // digit, so its inner dot stays. A message that is only a stop comes out empty.
  const Case cases[] = {
      {L"File not found.\r\n", L"File not found"},
      {L"\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093\u3002\r\n",
       L"\u30D5\u30A1\u30A4\u30EB\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093"},
      {L"\u627E\u4E0D\u5230\u6587\u4EF6\uFF0E", L"\u627E\u4E0D\u5230\u6587\u4EF6"},
      {L"\uFF8C\uFF67\uFF72\uFF99\uFF61 ", L"\uFF8C\uFF67\uFF72\uFF99"},
      {L"\u092B\u093C\u093E\u0907\u0932 \u0928\u0939\u0940\u0902\u0964\r\n",
       L"\u092B\u093C\u093E\u0907\u0932 \u0928\u0939\u0940\u0902"},
      {L"\u0627\u0644\u0645\u0644\u0641\u06D4", L"\u0627\u0644\u0645\u0644\u0641"},
      {L"\u0586\u0561\u0575\u056C\u0589", L"\u0586\u0561\u0575\u056C"},
      {L"\u1348\u12ED\u120D\u1362", L"\u1348\u12ED\u120D"},
      {L"Wait...\r\n", L"Wait.."},
      {L"Version 1.2", L"Version 1.2"},
      {L"\u3002\r\n", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withoutClosingStop(c.message), c.reason) << narrow(c.message).value_or("?");
  }
}

}  // namespace
}  // namespace bale
