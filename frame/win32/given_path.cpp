#include "frame/given_path.h"

#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"

namespace bale {

// The system resolves "." and ".." by the spelling of the path, links or
// not; the full path it gives is the path as it will be taken.
Result<std::string> pickGivenPath(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path, path));
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failureFromWin32(::GetLastError(), path);
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0) return failureFromWin32(::GetLastError(), path);
  full.resize(length);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && full.back() != L'\\') full += L'\\';
  std::optional<std::string> chosen = narrow(full);
  if (!chosen) return makeFailure(kBadFileName, path);
  return *chosen;
}

}  // namespace bale
