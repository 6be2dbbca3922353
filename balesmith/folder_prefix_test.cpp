/*
 * Checks the cut against a table of paths, part of which depends on the platform's separators.
 */
#include "balesmith/folder_prefix.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

TEST(FolderPrefix, CutsAfterTheLastSeparatorAndKeepsIt) {
  struct Case {
    std::string path;
    std::string prefix;
  };
  // The cut works on the text alone: "cars/red/../x" keeps its "..", and a path that ends in a
  // separator comes back whole.
  const Case cases[] = {
      {"/cars/red/car.fce", "/cars/red/"},
      {"/cars/red/", "/cars/red/"},
      {"car.fce", ""},
      {"", ""},
      {"/car.fce", "/"},
      {"cars/red/../x", "cars/red/../"},
#ifdef _WIN32
      // Both separate folders here.
      {"D:\\cars\\red\\car.fce", "D:\\cars\\red\\"},
      {"D:\\cars\\", "D:\\cars\\"},
      {"/cars\\red/car.fce", "/cars\\red/"},
      {"/cars/red\\car.fce", "/cars/red\\"},
#else
      // The other separator is no separator here.
      {"D:\\cars\\red\\car.fce", ""},
      {"/cars\\red/car.fce", "/cars\\red/"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(folderPrefix(c.path), c.prefix) << c.path;
}

}  // namespace
}  // namespace bale
