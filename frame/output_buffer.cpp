/*
 * Hands the fixed buffer's bytes to handOn, whether a full buffer or a flush asks for it.
 */
#include "frame/output_buffer.h"

namespace bale {

bool OutputBuffer::drain() {
  std::string_view bytes(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Reset before handOn, so the buffer is empty even after a failed write.
  setp(space_, space_ + sizeof space_);
  return bytes.empty() || handOn(bytes);
}

int OutputBuffer::overflow(int c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int OutputBuffer::sync() {
  return drain() ? 0 : -1;
}

}  // namespace bale
