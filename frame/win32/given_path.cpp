#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"
#include "frame/host.h"

namespace bale {

// The system resolves "." and ".." by the spelling of the path, links or
// not; the full path it gives is the path as it will be taken.
Result<host::GivenPath> host::lookUpGivenPath(const std::string& path) {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path, path));
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failureFromWin32(::GetLastError(), path);
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0) return failureFromWin32(::GetLastError(), path);
  full.resize(length);
  std::optional<std::string> chosen = narrow(full);
  if (!chosen) return makeFailure(kBadFileName, path);
  return GivenPath{*chosen, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

}  // namespace bale
