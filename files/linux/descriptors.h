// What the POSIX host's files share among themselves: the descriptor behind
// a handle, the identity a stat gives, and opening relative to a folder.
#pragma once

#include <sys/stat.h>

#include <string>

#include "files/file.h"

namespace bale {

inline int descriptorOf(NativeHandle handle) {
  return static_cast<int>(handle);
}

inline FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// openat(2) of `name` relative to `folder`, except that no magic link of
// /proc (a process's fd/N, cwd, root or exe) is followed: those lead where
// the process's own rights reached, not where the name's rights do. ELOOP
// where one is in the way.
int openWithoutMagicLinks(int folder, const char* name, int flags);

// An existing regular file `name`, relative to `folder` (a descriptor or
// AT_FDCWD), for reading, through no magic link (kPermissionDenied);
// failures name `subject`.
Result<File> openForReadingIn(int folder, const std::string& name, const std::string& subject);

}  // namespace bale
