/*
 * Converts whole strings between UTF-8 and UTF-16 one character at a time, dropping what was built
 * so far at the first invalid sequence or unpaired surrogate.
 */
#include "base/utf8.h"

namespace bale {

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    Utf8Character character = utf8Character(utf8.substr(i));
    if (character.length == 0) return std::nullopt;
    char32_t code = character.codePoint;
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // U+1F697 leaves 0xF697 here, whose halves 0x3D and 0x297 give the pair 0xD83D 0xDE97.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    i += character.length;
  }
  return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // The size is tested first, so a high surrogate at the end never reads past the view.
      if (i + 1 == utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    appendUtf8(out, code);
  }
  return out;
}

}  // namespace bale
