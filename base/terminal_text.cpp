#include "base/terminal_text.h"

#include <utility>

namespace bale {

namespace {

// A backslash starts every escape, so a literal one is doubled; not where
// it separates the folders of every path a user reads, as the host's
// folder tells the build (files/<host>/CMakeLists.txt).
constexpr bool kEscapeBackslash = !BALE_BACKSLASH_SEPARATES_FOLDERS;

struct Utf8Character {
  std::size_t length = 0;  // 0: the bytes here are not valid UTF-8
  char32_t codePoint = 0;
};

// The multi-byte character at the start of `rest`, strictly: no overlong
// forms, no surrogates, nothing past U+10FFFF.
Utf8Character multiByteCharacter(std::string_view rest) {
  unsigned char lead = static_cast<unsigned char>(rest[0]);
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

void appendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The bytes of `text` that are shown, and whether that is all of them.
std::pair<std::string_view, bool> shownPart(std::string_view text) {
  if (text.size() <= kLongestShown) return {text, false};
  std::size_t end = kLongestShown;
  // Not inside a character: back over continuation bytes, at most three.
  for (int i = 0; i < 3 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u; ++i) --end;
  return {text.substr(0, end), true};
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + kCutMark.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      Utf8Character character = multiByteCharacter(text.substr(i));
      if (character.length == 0) {
        // Only this byte: the next one may begin a valid character.
        appendOctal(out, byte);
        ++i;
        continue;
      }
      std::string_view bytes = text.substr(i, character.length);
      // C1 controls (U+0080..U+009F) drive terminals as ESC does.
      if (character.codePoint <= 0x9F) {
        for (char c : bytes) appendOctal(out, static_cast<unsigned char>(c));
      } else {
        out.append(bytes);
      }
      i += character.length;
      continue;
    }
    switch (byte) {
      case '\\':
        out += kEscapeBackslash ? "\\\\" : "\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          appendOctal(out, byte);
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++i;
  }
  return out;
}

}  // namespace

std::string shownText(std::string_view text) {
  auto [shown, cut] = shownPart(text);
  std::string out(shown);
  if (cut) out += kCutMark;
  return out;
}

std::string terminalSafe(std::string_view text) {
  auto [shown, cut] = shownPart(text);
  std::string out = escaped(shown);
  if (cut) out += kCutMark;
  return out;
}

}  // namespace bale
