#include "testing/recording_platform.h"

#include "frame/current_folder.h"

namespace bale::testing {

Result<std::string> RecordingPlatform::pickFile(std::uint32_t flagWord) {
  pickedWith.push_back(flagWord);
  if (!answer_.empty() && !(flagWord & dialog_flags::kNoChangeDir)) {
    BALE_RETURN_IF_FAILED(enterFolderOf(answer_));
  }
  return answer_;
}

}  // namespace bale::testing
