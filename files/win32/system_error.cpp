#include "files/win32/system_error.h"

#include <windows.h>

#include <string_view>

#include "files/win32/wide.h"

namespace bale {

namespace {

struct Mapping {
  DWORD error;
  FailureNumber number;
};

// What Windows users meet most, and the failure each is to them.
constexpr Mapping kMappings[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kPathNotFound},
    {ERROR_BAD_NETPATH, kPathNotFound},
    {ERROR_BAD_NET_NAME, kPathNotFound},
    {ERROR_INVALID_DRIVE, kPathNotFound},
    {ERROR_DIRECTORY, kPathNotFound},
    {ERROR_ACCESS_DENIED, kPermissionDenied},
    {ERROR_SHARING_VIOLATION, kPermissionDenied},  // held open by another program
    {ERROR_LOCK_VIOLATION, kPermissionDenied},
    {ERROR_WRITE_PROTECT, kPermissionDenied},
    {ERROR_PRIVILEGE_NOT_HELD, kPermissionDenied},
    {ERROR_DISK_FULL, kDiskFull},
    {ERROR_HANDLE_DISK_FULL, kDiskFull},
    {ERROR_FILE_TOO_LARGE, kDiskFull},
    {ERROR_CRC, kDeviceIoError},
    {ERROR_IO_DEVICE, kDeviceIoError},
    {ERROR_GEN_FAILURE, kDeviceIoError},
    {ERROR_NOT_READY, kDeviceIoError},
    {ERROR_SECTOR_NOT_FOUND, kDeviceIoError},
    {ERROR_READ_FAULT, kDeviceIoError},
    {ERROR_WRITE_FAULT, kDeviceIoError},
    {ERROR_HANDLE_EOF, kPastEndOfFile},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
    {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
    {ERROR_OUTOFMEMORY, kOutOfMemory},
    {ERROR_INVALID_NAME, kBadFileName},
    {ERROR_BAD_PATHNAME, kBadFileName},
    {ERROR_FILENAME_EXCED_RANGE, kBadFileName},
    {ERROR_NO_UNICODE_TRANSLATION, kBadFileName},
};

// What ends a sentence in the languages Windows speaks, the Latin one
// first: the messages of some end in one of the others.
constexpr std::wstring_view kFullStops =
    L".\u3002\uFF0E\uFF61"  // ideographic, fullwidth, halfwidth ideographic
    L"\u0964\u06D4\u0589"   // Devanagari danda, Arabic, Armenian
    L"\u1362\u104B\u17D4"   // Ethiopic, Myanmar, Khmer
    L"\u1803";              // Mongolian

constexpr std::wstring_view kClosingSpace = L"\r\n\t \u00A0\u3000";

}  // namespace

std::wstring withoutClosingStop(std::wstring text) {
  auto dropSpace = [&] {
    while (!text.empty() && kClosingSpace.find(text.back()) != std::wstring_view::npos) {
      text.pop_back();
    }
  };
  dropSpace();
  // One stop: an ellipsis keeps the rest of its dots.
  if (!text.empty() && kFullStops.find(text.back()) != std::wstring_view::npos) {
    text.pop_back();
    dropSpace();
  }
  return text;
}

FailureNumber failureNumberOfWin32(unsigned long error) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.error == error) return mapping.number;
  }
  return kPathFileAccess;
}

std::string win32Message(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide =
      withoutClosingStop(length && text ? std::wstring(text, length) : std::wstring());
  if (text) ::LocalFree(text);
  std::optional<std::string> message = narrow(wide);
  if (!message || message->empty()) return "error " + std::to_string(error);
  return *message;
}

Failure failureFromWin32(unsigned long error, const std::string& subject) {
  return makeFailure(failureNumberOfWin32(error), subject, win32Message(error));
}

}  // namespace bale
