#include "frame/given_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/linux/system_error.h"

namespace bale {

// A relative path stays relative, so that it is resolved from the current
// directory itself: that directory's name may lead elsewhere by now, or be
// longer than any path the kernel takes.
Result<std::string> pickGivenPath(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failureOfLookup(errno, AT_FDCWD, path, path);
  std::string chosen = path;
  if (S_ISDIR(info.st_mode) && chosen.back() != '/') chosen += '/';
  return chosen;
}

}  // namespace bale
