#include "unbaler/member_path.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

TEST(MemberPath, RefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"\\car.fce", "/car.fce", "C:\\car.fce", "C:car.fce", "c:", "..\\car.fce",
                           "../car.fce", "sub\\..\\..\\car.fce", "sub/..", "..", "a\\..\\b"}) {
    Result<std::string> path = memberOutputPath(name);
    ASSERT_FALSE(path.ok()) << name;
    EXPECT_EQ(path.failure().number, kBadFileName) << name;
    EXPECT_EQ(path.failure().subject, name);
  }
}

TEST(MemberPath, KeepsOtherNamesByteForByte) {
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"car.fce", "car.fce"},
      {"CAR.FCE", "CAR.FCE"},
      {"sub\\car.fce", "sub/car.fce"},
      {"sub/car.fce", "sub/car.fce"},
      {"...", "..."},
      {"..car", "..car"},
      {"car..", "car.."},
      {"ab:c", "ab:c"},
      {"\xE9t\xE9.txt", "\xE9t\xE9.txt"},
  };
  for (const Case& c : cases) {
    Result<std::string> path = memberOutputPath(c.name);
    ASSERT_TRUE(path.ok()) << c.name;
    EXPECT_EQ(path.value(), c.path);
  }
}

}  // namespace
}  // namespace bale
