#include "unbaler/member_pattern.h"

#include <cstddef>

namespace bale {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

bool sameCharacter(char pattern, char name) {
  return pattern == name || (isSeparator(pattern) && isSeparator(name));
}

// The set at pattern[at] (just after "["): whether `c` is in it, and where
// the pattern goes on after it. An unclosed "[" is a character of its own.
struct SetMatch {
  bool closed = false;
  bool matches = false;
  std::size_t next = 0;
};

SetMatch matchSet(std::string_view pattern, std::size_t at, char c) {
  SetMatch set;
  bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool in = false;
  // A "]" first in the set is one of its characters.
  for (std::size_t i = at; i < pattern.size(); ++i) {
    if (pattern[i] == ']' && i > at) {
      set.closed = true;
      set.matches = in != negated;
      set.next = i + 1;
      return set;
    }
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      auto low = static_cast<unsigned char>(pattern[i]);
      auto high = static_cast<unsigned char>(pattern[i + 2]);
      auto byte = static_cast<unsigned char>(c);
      in = in || (low <= byte && byte <= high);
      i += 2;
    } else {
      in = in || sameCharacter(pattern[i], c);
    }
  }
  return set;
}

}  // namespace

bool patternMatches(std::string_view pattern, std::string_view name) {
  // The last "*" met, and the name's place when it was, to go back to: a
  // match in time linear in each "*", never exponential.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      char c = pattern[p];
      if (c == '*') {
        starAt = p++;
        starName = n;
        continue;
      }
      if (c == '?') {
        ++p;
        ++n;
        continue;
      }
      if (c == '[') {
        SetMatch set = matchSet(pattern, p + 1, name[n]);
        if (set.closed && set.matches) {
          p = set.next;
          ++n;
          continue;
        }
        if (!set.closed && name[n] == '[') {
          ++p;
          ++n;
          continue;
        }
      } else if (sameCharacter(c, name[n])) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starAt == std::string_view::npos) return false;
    p = starAt + 1;
    n = ++starName;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

MemberPatterns::MemberPatterns(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), matched_(patterns_.size(), false) {}

bool MemberPatterns::take(std::string_view name) {
  if (takesAll()) return true;
  bool taken = false;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (patternMatches(patterns_[i], name)) {
      matched_[i] = true;
      taken = true;
    }
  }
  return taken;
}

std::vector<std::string> MemberPatterns::unmatched() const {
  std::vector<std::string> left;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!matched_[i]) left.push_back(patterns_[i]);
  }
  return left;
}

}  // namespace bale
