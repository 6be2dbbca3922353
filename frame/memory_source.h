// Bytes already in memory as a ByteSource, handed out at most `piece` at a
// time so that a reader can be made to cross every boundary.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "frame/byte_source.h"

namespace bale {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes,
                        std::size_t piece = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), piece_(piece) {}

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    std::size_t take = std::min({into.size(), piece_, bytes_.size() - next_});
    if (take > 0) std::memcpy(into.data(), bytes_.data() + next_, take);
    next_ += take;
    return take;
  }

 private:
  std::string_view bytes_;  // not owned: outlives the source
  std::size_t piece_;
  std::size_t next_ = 0;
};

}  // namespace bale
