#include "base/terminal_text.h"

#include <utility>

#include "base/utf8.h"

namespace bale {

namespace {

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
      Utf8Character character = utf8Character(text.substr(i));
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
      // It starts every escape: a literal one is doubled, on every host,
      // also where it separates folders, so that any line reads back.
      case '\\':
        out += "\\\\";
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
