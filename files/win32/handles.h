// What the Windows host's files share among themselves: the HANDLE behind a
// native handle, identity by volume and file index, and opening by path.
#pragma once

#include <windows.h>

#include <string>

#include "files/file.h"

namespace bale {

inline HANDLE win32Handle(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

inline NativeHandle nativeHandle(HANDLE handle) {
  return reinterpret_cast<NativeHandle>(handle);
}

// Volume serial number and file index; unknown when the system will not say.
FileIdentity identityOfHandle(HANDLE handle);

// The UTF-16 form of a UTF-8 path, or kBadFileName naming `subject`.
Result<std::wstring> widePath(const std::string& path, const std::string& subject);

// An existing regular file at `path` (UTF-8), for reading; others may read
// it meanwhile. A folder, pipe or device is kPathFileAccess.
Result<File> openForReadingAtPath(const std::string& path, const std::string& subject);

}  // namespace bale
