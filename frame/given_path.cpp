/*
 * Refuses an empty path before asking the host; a folder's path gains a separator, a file's stays
 * as looked up.
 */
#include "frame/given_path.h"

#include "files/folder_part.h"
#include "frame/host.h"

namespace bale {

Result<std::string> pickGivenPath(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  BALE_ASSIGN_OR_RETURN(host::GivenPath given, host::lookUpGivenPath(path));
  return given.folder ? withSeparator(given.path) : given.path;
}

}  // namespace bale
