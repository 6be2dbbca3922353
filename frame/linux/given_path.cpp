#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/linux/system_error.h"
#include "frame/host.h"

namespace bale {

// A relative path stays relative, so that it is resolved from the current
// directory itself: that directory's name may lead elsewhere by now, or be
// longer than any path the kernel takes.
Result<host::GivenPath> host::lookUpGivenPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failureOfLookup(errno, AT_FDCWD, path, path);
  return GivenPath{path, S_ISDIR(info.st_mode)};
}

}  // namespace bale
