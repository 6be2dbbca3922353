#include "frame/given_path_platform.h"

#include "frame/given_path.h"

namespace bale {

Result<std::string> GivenPathPlatform::pickFile(std::uint32_t flagWord) {
  return pickGivenPath(path_, flagWord);
}

}  // namespace bale
