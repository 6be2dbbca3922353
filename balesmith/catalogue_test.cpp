#include "balesmith/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bale {
namespace {

TEST(Catalogue, HoldsTheThirtyFourNamesInSlotOrder) {
  const std::array<std::string_view, kCatalogueSize> expected = {
      "carp.txt",   "carp1.txt",   "carp2.txt",   "carp3.txt",  "fedata.eng", "car.fce",
      "car1.fce",   "car2.fce",    "car3.fce",    "car00.tga",  "car100.tga", "car200.tga",
      "car300.tga", "dash.fce",    "dash00.tga",  "dash.fsh",   "careng.bnk", "careng.ctb",
      "careng.ltb", "ocareng.bnk", "scareng.bnk", "cop.art",    "cop.fce",    "aus.tga",
      "fran.tga",   "germ.tga",    "uk.tga",      "fedata.fre", "fedata.ger", "fedata.bri",
      "fedata.ita", "fedata.spa",  "fedata.swe",  "fedata.jap"};
  EXPECT_EQ(catalogue(), expected);
}

TEST(Catalogue, NamesAreDistinctShortLowerCaseAndHold306Characters) {
  std::set<std::string_view> distinct(catalogue().begin(), catalogue().end());
  EXPECT_EQ(distinct.size(), catalogue().size());
  std::size_t characters = 0;
  for (std::string_view name : catalogue()) {
    EXPECT_GE(name.size(), 6u) << name;
    EXPECT_LE(name.size(), 11u) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789."), name.npos) << name;
    characters += name.size();
  }
  EXPECT_EQ(characters, 306u);
}

}  // namespace
}  // namespace bale
