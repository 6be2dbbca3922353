/*
 * Changes the letter case of UTF-8 names, one character at a time. mappedName decodes a character,
 * mapped looks it up in a table of runs, and the result is encoded again; upperCased and
 * lowerCased differ only in the table they choose.
 */
#include "base/letter_case.h"

#include <algorithm>
#include <iterator>

#include "base/letter_case_table.h"
#include "base/utf8.h"

namespace bale {

namespace {

using letter_case::CaseRun;

template <std::size_t N>
char32_t mapped(const CaseRun (&runs)[N], char32_t codePoint) {
  if (codePoint > 0xFFFF) return codePoint;
  // The first run that ends at or after the code point is the only one
  // that may hold it.
  const CaseRun* run = std::lower_bound(
      std::begin(runs), std::end(runs), codePoint,
      [](const CaseRun& r, char32_t c) { return static_cast<char32_t>(r.last) < c; });
  if (run == std::end(runs) || codePoint < run->first) return codePoint;
  // Only every step-th code point of a run changes: in one starting at U+0101 with step 2, U+0103
  // would be mapped and U+0102 left alone.
  if ((codePoint - run->first) % run->step != 0) return codePoint;
  return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run->delta);
}

template <std::size_t N>
std::string mappedName(const CaseRun (&runs)[N], std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    Utf8Character character = utf8Character(name);
    // A byte that is not valid UTF-8 is copied alone, so decoding resumes at the very next byte.
    if (character.length == 0) {
      out += name.front();
      name.remove_prefix(1);
      continue;
    }
    appendUtf8(out, mapped(runs, character.codePoint));
    name.remove_prefix(character.length);
  }
  return out;
}

}  // namespace

std::string upperCased(std::string_view name) {
  return mappedName(letter_case::kToUpper, name);
}

std::string lowerCased(std::string_view name) {
  return mappedName(letter_case::kToLower, name);
}

std::string otherLetterCase(std::string_view name) {
  std::string upper = upperCased(name);
  return upper != name ? upper : lowerCased(name);
}

}  // namespace bale
