// The 4-byte value field: one 0 byte, then a 24-bit value, big-endian.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace bale {

inline constexpr std::int32_t kMaxFieldValue = 16'777'215;
inline constexpr std::size_t kValueFieldLength = 4;

// The three value bytes of `var0`: high, middle, low. Values outside
// 0..16,777,215 are refused with kInvalidArgument.
Result<std::string> calcul(const std::int32_t& var0);

// The value of three value bytes; cannot fail.
inline std::int32_t read24(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return (static_cast<std::int32_t>(b1) * 256 + b2) * 256 + b3;
}

// Appends a whole value field (0 byte and calcul's three) to `out`.
Status appendValueField(std::string& out, std::int32_t value);

}  // namespace bale
