#include "unbaler/member_path.h"

#include <gtest/gtest.h>

#include <optional>

namespace bale {
namespace {

constexpr NameRules kBothRules[] = {NameRules::kPosix, NameRules::kWindows};

// A name and the path it becomes; no path when the name is refused.
struct Case {
  std::string name;
  std::optional<std::string> path;
};

void expectOutcome(const Case& c, NameRules rules) {
  Result<std::string> path = memberOutputPath(c.name, rules);
  if (!c.path) {
    ASSERT_FALSE(path.ok()) << c.name << " became " << path.value();
    EXPECT_EQ(path.failure().number, kBadFileName) << c.name;
    EXPECT_EQ(path.failure().subject, c.name);
  } else {
    ASSERT_TRUE(path.ok()) << c.name;
    EXPECT_EQ(path.value(), *c.path);
  }
}

TEST(MemberPath, RefusesNamesThatLeaveTheFolderUnderBothRules) {
  for (NameRules rules : kBothRules) {
    for (const char* name :
         {"\\car.fce", "/car.fce", "C:\\car.fce", "C:car.fce", "c:", "..\\car.fce", "../car.fce",
          "sub\\..\\..\\car.fce", "sub/..", "..", "a\\..\\b"}) {
      expectOutcome({name, std::nullopt}, rules);
    }
  }
}

// The POSIX rules as they were before the Windows ones came; every name that
// only Windows refuses stays valid here.
TEST(MemberPath, PosixRulesKeepOtherNamesByteForByte) {
  const Case cases[] = {
      {"car.fce", "car.fce"},
      {"CAR.FCE", "CAR.FCE"},
      {"sub\\car.fce", "sub/car.fce"},
      {"sub/car.fce", "sub/car.fce"},
      {"a/b\\c", "a/b/c"},
      {"...", "..."},
      {"..car", "..car"},
      {"car..", "car.."},
      {"ab:c", "ab:c"},
      {"car.fce:hidden", "car.fce:hidden"},
      {"sub\\C:car.fce", "sub/C:car.fce"},
      {"nul", "nul"},
      {"Con.tar.gz", "Con.tar.gz"},
      {"sub\\CON\\x", "sub/CON/x"},
      {"COM\xB9", "COM\xB9"},
      {"car.", "car."},
      {"car.viv ", "car.viv "},
      {".\\car.fce", "./car.fce"},
      {"a<b>c|d?e*f\"g", "a<b>c|d?e*f\"g"},
      {"a\tb\x1F", "a\tb\x1F"},
      {"\xE9t\xE9.txt", "\xE9t\xE9.txt"},
  };
  for (const Case& c : cases) expectOutcome(c, NameRules::kPosix);
}

TEST(MemberPath, WindowsRules) {
  const Case cases[] = {
      // Other machines, devices and drives.
      {"\\\\server\\share\\car.fce", std::nullopt},
      {"//server/share/car.fce", std::nullopt},
      {"\\\\?\\C:\\car.fce", std::nullopt},
      {"//?/C:/car.fce", std::nullopt},
      {"\\\\.\\COM1", std::nullopt},
      {"sub\\C:car.fce", std::nullopt},
      // Alternate data streams: a colon anywhere.
      {"car.fce:hidden", std::nullopt},
      {"car.fce::$DATA", std::nullopt},
      {"sub/car:", std::nullopt},
      // Devices, as any component, with any extension, in any letter case.
      {"CON", std::nullopt},
      {"con", std::nullopt},
      {"Con.tar.gz", std::nullopt},
      {"nul.txt", std::nullopt},
      {"aux .txt", std::nullopt},
      {"Aux  .x.y", std::nullopt},
      {"prn.log", std::nullopt},
      {"COM1", std::nullopt},
      {"com9.dat", std::nullopt},
      {"LPT1", std::nullopt},
      {"lPt9", std::nullopt},
      {"COM\xB9", std::nullopt},
      {"lpt\xB2.txt", std::nullopt},
      {"COM\xB3", std::nullopt},
      {"LPT\xC2\xB9", std::nullopt},
      {"com\xC2\xB3.txt", std::nullopt},
      {"CONIN$", std::nullopt},
      {"conout$.txt", std::nullopt},
      {"sub\\CON\\x", std::nullopt},
      {"a/b\\nul", std::nullopt},
      {"sub/Lpt5.dat\\x", std::nullopt},
      // Components Windows would trim to another name.
      {"car.viv.", std::nullopt},
      {"car.viv ", std::nullopt},
      {"aux ", std::nullopt},
      {"sub.\\car.fce", std::nullopt},
      {"sub /car.fce", std::nullopt},
      {".", std::nullopt},
      {"...", std::nullopt},
      {"sub\\.\\car.fce", std::nullopt},
      {"sub/...", std::nullopt},
      // Characters no Windows name may hold.
      {"a<b", std::nullopt},
      {"a>b", std::nullopt},
      {"a\"b", std::nullopt},
      {"sub\\a|b", std::nullopt},
      {"a?b", std::nullopt},
      {"*.fce", std::nullopt},
      {"a\x01", std::nullopt},
      {"a\tb", std::nullopt},
      {"\x1F"
       "a",
       std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      // Near misses, kept with Windows separators.
      {"car.fce", "car.fce"},
      {"sub/car.fce", "sub\\car.fce"},
      {"sub\\car.fce", "sub\\car.fce"},
      {"a/b\\c", "a\\b\\c"},
      {"console.txt", "console.txt"},
      {"CONIN", "CONIN"},
      {"nullable.h", "nullable.h"},
      {"nul_", "nul_"},
      {"xnul", "xnul"},
      {"aux1.txt", "aux1.txt"},
      {"COM", "COM"},
      {"COM10", "COM10"},
      {"COM0", "COM0"},
      {"LPT0", "LPT0"},
      {"LPT\xB4", "LPT\xB4"},
      {"COMA.txt", "COMA.txt"},
      {"sub\\CONSOLE\\COM10", "sub\\CONSOLE\\COM10"},
      {"a.b.c", "a.b.c"},
      {".car", ".car"},
      {"..car", "..car"},
      {"car..fce", "car..fce"},
      {" car", " car"},
      {"my car.fce", "my car.fce"},
      {"$DATA", "$DATA"},
      {"\xE9t\xE9.txt", "\xE9t\xE9.txt"},
  };
  for (const Case& c : cases) expectOutcome(c, NameRules::kWindows);
}

}  // namespace
}  // namespace bale
