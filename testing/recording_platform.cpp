/*
 * Records each pick's flag word in call order, then returns the preset path.
 */
#include "testing/recording_platform.h"

namespace bale::testing {

Result<std::string> RecordingPlatform::pickFile(std::uint32_t flagWord) {
  pickedWith.push_back(flagWord);
  return answer_;
}

}  // namespace bale::testing
