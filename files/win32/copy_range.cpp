#include "files/copy_range.h"

namespace bale {

// No copy inside the system for two open files here: through the buffer.
Status copyRange(File& from, std::uint64_t offset, File& to, std::uint64_t length) {
  return copyRangeByBuffer(from, offset, to, length);
}

}  // namespace bale
