#include "unbaler/member_pattern.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

TEST(MemberPattern, MatchesAsUnzipDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"car.fce", "car.fce", true},
      {"car.fce", "CAR.FCE", false},  // letter case counts
      {"car.fce", "car.fcex", false},
      {"*.fce", "car.fce", true},
      {"*.fce", "sub\\car.fce", true},  // a star runs over separators
      {"*", "", true},
      {"car*", "car", true},
      {"*a*b*c*", "xaybzc", true},
      {"*a*b*c*", "xaybz", false},
      {"car?.fce", "car1.fce", true},
      {"car?.fce", "car.fce", false},
      {"car[0-9].fce", "car3.fce", true},
      {"car[0-9].fce", "cara.fce", false},
      {"car[!0-9].fce", "cara.fce", true},
      {"car[^0-9].fce", "car3.fce", false},
      {"[]a].txt", "].txt", true},            // "]" first is one of the set
      {"[a-].txt", "-.txt", true},            // "-" last is itself
      {"[ab", "[ab", true},                   // an unclosed "[" is itself
      {"sub/car.fce", "sub\\car.fce", true},  // either separator for either
      {"sub\\car.fce", "sub/car.fce", true},
      {"../x", "../x", true},
      {"../x", "x", false},
      {"a\x83", "a\x83", true},  // bytes, as the archive holds them
      {"?", "\x83", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patternMatches(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
  }
}

// A pattern of many stars on a long name that almost matches answers at
// once: no backtracking that grows with each star.
TEST(MemberPattern, ManyStarsStayLinear) {
  const std::string pattern = std::string(64, '*') + std::string(1, 'b');
  const std::string name(100000, 'a');
  EXPECT_FALSE(patternMatches(pattern, name));
  EXPECT_TRUE(patternMatches(pattern, name + "b"));
}

TEST(MemberPattern, SaysWhichPatternsMatchedNothing) {
  MemberPatterns none({});
  EXPECT_TRUE(none.take("anything"));
  EXPECT_TRUE(none.unmatched().empty());

  MemberPatterns some({"*.fce", "carp.txt", "missing.tga"});
  EXPECT_TRUE(some.take("car.fce"));
  EXPECT_FALSE(some.take("uk.tga"));
  EXPECT_TRUE(some.take("carp.txt"));
  EXPECT_EQ(some.unmatched(), std::vector<std::string>{"missing.tga"});
}

}  // namespace
}  // namespace bale
