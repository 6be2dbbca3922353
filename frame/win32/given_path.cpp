#include <optional>
#include <string_view>

#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"
#include "frame/host.h"

namespace bale {

namespace {

bool startsWithCaseless(std::wstring_view text, std::wstring_view start) {
  return text.size() >= start.size() &&
         ::CompareStringOrdinal(text.data(), static_cast<int>(start.size()), start.data(),
                                static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

// A device rather than a file on a volume: anything in the device
// namespaces ("\\.\", "\\?\") but a path on a drive ("\\?\C:\cars\car.viv"),
// on a share ("\\?\UNC\server\share\...") or on a volume named by its GUID
// ("\\?\Volume{...}\..."): so "\\.\NUL", "\\?\NUL", "\\.\C:", "\\.\pipe\x"
// and "\\?\GLOBALROOT\Device\Null", and what "NUL", "CON" or, before
// Windows 11, "C:\cars\aux.viv" resolve to.
bool namesDevice(std::wstring_view full) {
  for (std::wstring_view space : {std::wstring_view(L"\\\\.\\"), std::wstring_view(L"\\\\?\\")}) {
    if (!full.starts_with(space)) continue;
    std::wstring_view rest = full.substr(space.size());
    bool drive = rest.size() >= 3 &&
                 ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z')) &&
                 rest[1] == L':' && rest[2] == L'\\';
    bool share = startsWithCaseless(rest, L"UNC\\");
    bool volume =
        startsWithCaseless(rest, L"Volume{") && rest.find(L"}\\") != std::wstring_view::npos;
    return !drive && !share && !volume;
  }
  return false;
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
