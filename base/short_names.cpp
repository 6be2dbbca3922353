/*
 * Judges by spelling alone, without asking a file system, whether a name fits the 8.3 pattern: it
 * is split at the first dot, then lengths and characters are checked.
 */
#include "base/short_names.h"

namespace bale {

namespace {

bool allowedInShortName(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Characters, not bytes: a character beyond ASCII is one byte of a code
// page there.
std::size_t charactersIn(std::string_view part) {
  std::size_t count = 0;
  // UTF-8 continuation bytes are skipped, so é, two bytes, counts once.
  for (unsigned char c : part) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

bool mayBeShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  // A second dot stays in the extension and fails the character check: "a.b.c" gives "b.c".
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (stem.empty() || charactersIn(stem) > 8 || charactersIn(extension) > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (std::string_view part : {stem, extension}) {
    for (unsigned char c : part) {
      if (!allowedInShortName(c)) return false;
    }
  }
  return true;
}

}  // namespace bale
