#include "base/letter_case.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

// Pairs that an up-case table takes for one name, and pairs it keeps apart.
TEST(LetterCase, NamesAreTakenForOneAsUpCaseTablesTakeThem) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"car.viv", "CAR.VIV", true},
      {"Car.Viv", "cAR.vIV", true},
      {"fédé.viv", "FÉDÉ.VIV", true},                           // Latin-1
      {"ÿ.viv", "Ÿ.VIV", true},                                 // U+00FF and U+0178, far apart
      {"łódź.viv", "ŁÓDŹ.VIV", true},                           // Latin Extended-A, alternating
      {"σς.viv", "ΣΣ.VIV", true},                               // both sigmas
      {"машина.viv", "МАШИНА.VIV", true},                       // Cyrillic
      {"ıcar.viv", "Icar.viv", true},                           // dotless i has I as its capital
      {"straße.viv", "STRASSE.VIV", false},                     // no one-for-one mapping
      {"é.viv", "e\xcc\x81.viv", false},                        // composed and decomposed differ
      {"\xf0\x90\x90\xa8.viv", "\xf0\x90\x90\x80.viv", false},  // beyond the plane
      {"car\xff.viv", "CAR\xff.VIV", true},                     // a stray byte stays itself
      {"car\xff.viv", "car\xdf.viv", false},
      {"car1.viv", "car2.viv", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upperCased(c.a) == upperCased(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(LetterCase, AnotherSpellingIsFoundWhereALetterHasOne) {
  EXPECT_EQ(otherLetterCase("car.viv"), "CAR.VIV");
  EXPECT_EQ(otherLetterCase("CAR.VIV"), "car.viv");
  EXPECT_EQ(otherLetterCase("ÉTÉ"), "été");
  EXPECT_EQ(otherLetterCase("1234"), "1234");
  EXPECT_EQ(otherLetterCase("\xff\xfe"), "\xff\xfe");
}

}  // namespace
}  // namespace bale
