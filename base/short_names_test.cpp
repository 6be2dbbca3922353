/*
 * Runs one table of names through both checks; a name that could be made up must also be a short
 * name, so no row has only madeUp set.
 */
#include "base/short_names.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

TEST(ShortNames, TellWhichNamesCouldBeAShortNameAndWhichMadeUpOne) {
  struct Case {
    const char* name;
    bool shortName;
    bool madeUp;
  };
  // A "~" counts as made up only with a digit right after it, so "CARP~X.TXT" is merely a short
  // name. "~1" shows that the extension may be missing and the stem may be nothing but the mark.
  const Case cases[] = {
      {"LONGAR~1.VIV", true, true},
      {"myssave~1.dat", false, false},  // nine characters before the dot
      {"mysave~1.dat", true, true},
      {"LO1A2B~1.VIV", true, true},
      {"CARP~X.TXT", true, false},
      {"car.viv", true, false},
      {"CAR", true, false},
      {"ABCDEFGH.IJK", true, false},
      {"\xC3\xA9T\xC3\xA9~1.TXT", true, true},  // é counts once
      {"ABCDEFGHI", false, false},
      {"CAR.VIVA", false, false},
      {"a.b.c", false, false},
      {"car.", false, false},
      {".viv", false, false},
      {"", false, false},
      {"MY SAVE.DAT", false, false},
      {"CAR+1.VIV", false, false},
      {"longarchive.viv", false, false},
      {"My Savegame.dat", false, false},
      {"~1", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayBeShortName(c.name), c.shortName) << c.name;
    EXPECT_EQ(mayBeMadeUpShortName(c.name), c.madeUp) << c.name;
  }
}

}  // namespace
}  // namespace bale
