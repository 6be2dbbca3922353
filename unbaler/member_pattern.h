// The NAMEs given after the archive, matched against the members' names as
// unzip matches its patterns: "*" any run of characters, separators too;
// "?" any one; "[...]" any one of a set or range, "[!...]" or "[^...]" any
// one not in it. Each character is a byte of the name, and "/" and "\"
// match each other, as both separate a member's folders. A pattern with no
// such character names one member by its bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bale {

bool patternMatches(std::string_view pattern, std::string_view name);

// The patterns of one run, and which of them matched something.
class MemberPatterns {
 public:
  explicit MemberPatterns(std::vector<std::string> patterns);

  // No pattern: every member is taken.
  bool takesAll() const { return patterns_.empty(); }

  // Whether `name` is taken; marks every pattern that matches it.
  bool take(std::string_view name);

  // The patterns that matched no member, in the order given.
  std::vector<std::string> unmatched() const;

 private:
  std::vector<std::string> patterns_;
  std::vector<bool> matched_;
};

}  // namespace bale
