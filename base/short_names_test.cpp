/*
 * Checks mayBeShortName against names on both sides of its length, dot and character rules.
 */
#include "base/short_names.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

TEST(ShortNames, TellWhichNamesCouldBeAShortName) {
  struct Case {
    const char* name;
    bool shortName;
  };
  // "ABCDEFGH.IJK" fills both parts to the limit of 8 and 3, and one more character in either
  // fails. "MY SAVE.DAT" is short enough, 7 and 3, and fails for its space alone.
  const Case cases[] = {
      {"LONGAR~1.VIV", true},
      {"myssave~1.dat", false},  // nine characters before the dot
      {"mysave~1.dat", true},
      {"LO1A2B~1.VIV", true},
      {"CARP~X.TXT", true},
      {"car.viv", true},
      {"CAR", true},
      {"ABCDEFGH.IJK", true},
      {"\xC3\xA9T\xC3\xA9~1.TXT", true},  // é counts once
      {"ABCDEFGHI", false},
      {"CAR.VIVA", false},
      {"a.b.c", false},
      {"car.", false},
      {".viv", false},
      {"", false},
      {"MY SAVE.DAT", false},
      {"CAR+1.VIV", false},
      {"longarchive.viv", false},
      {"My Savegame.dat", false},
      {"~1", true},
      {"A$B.TXT", true},  // set by hand: any allowed character, no "~"
      {"A\"B.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayBeShortName(c.name), c.shortName) << c.name;
  }
}

}  // namespace
}  // namespace bale
