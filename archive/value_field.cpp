/*
 * Encodes a value as three big-endian bytes once its range is checked, and appends them behind a 0
 * byte.
 */
#include "archive/value_field.h"

namespace bale {

Result<std::string> calcul(const std::int32_t& var0) {
  if (var0 < 0 || var0 > kMaxFieldValue) return makeFailure(kInvalidArgument);
  std::string bytes(3, '\0');
  bytes[0] = static_cast<char>((var0 >> 16) & 0xFF);
  bytes[1] = static_cast<char>((var0 >> 8) & 0xFF);
  bytes[2] = static_cast<char>(var0 & 0xFF);
  return bytes;
}

Status appendValueField(std::string& out, std::int32_t value) {
  // Comes before `out` is touched, so a refused value leaves it unchanged.
  BALE_ASSIGN_OR_RETURN(std::string bytes, calcul(value));
  out += '\0';
  out += bytes;
  return {};
}

}  // namespace bale
