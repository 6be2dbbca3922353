/*
 * Answers the stored path through pickGivenPath and ignores the flag word.
 */
#include "frame/given_path_platform.h"

#include "frame/given_path.h"

namespace bale {

Result<std::string> GivenPathPlatform::pickFile(std::uint32_t) {
  return pickGivenPath(path_);
}

}  // namespace bale
