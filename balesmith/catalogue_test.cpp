/*
 * Checks the name table as a whole, by distinctness, length, alphabet and total size, not name by
 * name.
 */
#include "balesmith/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bale {
namespace {

TEST(Catalogue, NamesAreDistinctShortLowerCaseAndHold306Characters) {
  std::set<std::string_view> distinct(catalogue().begin(), catalogue().end());
  // A repeated name would collapse in the set and leave it smaller than the table.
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
