/*
 * Checks that a typed path exists and answers it absolute, a folder with a trailing slash.
 */
#include "frame/given_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "frame/posix/system_error.h"

namespace bale {

Result<std::string> pickGivenPath(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failureOfLookup(errno, AT_FDCWD, path, path);
  // Made absolute without tidying: "link/.." must go where the kernel takes it.
  std::string chosen = path;
  if (chosen.front() != '/') {
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) return failureFromErrno(errno, path);
    // In the root folder `here` is "/" alone, so here[1] is the terminator and no second slash is
    // added: "car.viv" becomes "/car.viv".
    chosen = std::string(here) + (here[1] ? "/" : "") + chosen;
  }
  if (S_ISDIR(info.st_mode) && chosen.back() != '/') chosen += '/';
  return chosen;
}

}  // namespace bale
