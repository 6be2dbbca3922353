#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"

namespace bale {

// Bytes that can be read at any offset, as often as asked: a file, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies bytes from `offset` into `into` and answers how many. Fewer than
  // asked is allowed; 0 means the source ends at `offset` or before.
  virtual Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

}  // namespace bale
