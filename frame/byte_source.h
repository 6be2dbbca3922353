#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/result.h"

namespace bale {

// Something that hands out runs of bytes in order: a file, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `into` as far as the source goes; fewer bytes only at its end.
  virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;
};

}  // namespace bale
