// Bytes already in memory as a ByteSource, handed out at most `piece` at a
// time so that a reader can be made to cross every boundary.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/byte_source.h"

namespace bale {

class MemorySource : public ByteSource {
 public:
  // `bytes` is not copied: a test may change them under the reader.
  explicit MemorySource(std::string_view bytes,
                        std::size_t piece = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), piece_(piece) {}

  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t start = static_cast<std::size_t>(offset);
    std::size_t take = std::min({into.size(), piece_, bytes_.size() - start});
    std::memcpy(into.data(), bytes_.data() + start, take);
    return take;
  }

 private:
  std::string_view bytes_;  // not owned: outlives the source
  std::size_t piece_;
};

}  // namespace bale
