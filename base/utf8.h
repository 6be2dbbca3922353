// UTF-8 text read strictly, one character at a time or turned into UTF-16
// and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bale {

struct Utf8Character {
  std::size_t length = 0;  // 0: the bytes here are not valid UTF-8
  char32_t codePoint = 0;
};

// The character at the start of `rest` (not empty): no overlong forms, no
// surrogates, nothing past U+10FFFF.
inline Utf8Character utf8Character(std::string_view rest) {
  unsigned char lead = static_cast<unsigned char>(rest[0]);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {};
  }
  if (rest.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(rest[i]);
    if ((next & 0xC0u) != 0x80u) return {};
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF) return {};
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return {};
  return {length, codePoint};
}

inline void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// UTF-8 and UTF-16 of the same text; nothing for input that is not valid
// (a lone surrogate, a byte sequence that is not UTF-8).
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);
std::optional<std::string> utf8FromUtf16(std::u16string_view utf16);

}  // namespace bale
