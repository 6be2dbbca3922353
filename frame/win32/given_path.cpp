#include <optional>
#include <string_view>

#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"
#include "frame/host.h"

namespace bale {

namespace {

// A device by its name alone: "\\.\NUL", and what "NUL", "CON" or, before
// Windows 11, "C:\cars\aux.viv" resolve to. A file on a volume reached
// through the device namespace ("\\.\C:\cars\car.viv") has folders after it.
bool namesDevice(std::wstring_view full) {
  constexpr std::wstring_view kDevices = L"\\\\.\\";
  return full.starts_with(kDevices) && full.find(L'\\', kDevices.size()) == std::wstring_view::npos;
}

}  // namespace

// The system resolves "." and ".." by the spelling of the path, links or
// not; the full path it gives is the path as it will be taken. A failure
// names the path as the user gave it, never what the system made of it.
Result<host::GivenPath> host::lookUpGivenPath(const std::string& path) {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path, path));
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0) return failureFromWin32(::GetLastError(), path);
  full.resize(length);
  if (namesDevice(full)) return failureFromWin32(ERROR_INVALID_NAME, path);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failureFromWin32(::GetLastError(), path);
  std::optional<std::string> chosen = narrow(full);
  if (!chosen) return makeFailure(kBadFileName, path);
  return GivenPath{*chosen, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

}  // namespace bale
