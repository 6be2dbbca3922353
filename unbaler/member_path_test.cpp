#include "unbaler/member_path.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/utf8.h"

namespace bale {
namespace {

// A name and the path it becomes; no path when the name is refused.
template <typename Text>
struct Case {
  Text name;
  std::optional<Text> path;
};

void expectOutcome(const Case<std::string>& c) {
  std::optional<std::string> path = posixMemberPath(c.name);
  EXPECT_EQ(path, c.path) << c.name;
}

// UTF-16 shown in failures as UTF-8.
std::string shown(const std::u16string& text) {
  return utf8FromUtf16(text).value_or("(not UTF-16)");
}

void expectOutcome(const Case<std::u16string>& c) {
  std::optional<std::u16string> path = windowsMemberPath(c.name);
  EXPECT_EQ(path.has_value(), c.path.has_value()) << shown(c.name);
  if (path && c.path) {
    EXPECT_EQ(shown(*path), shown(*c.path));
  }
}

TEST(MemberPath, RefusesNamesThatLeaveTheFolderUnderBothRules) {
  for (const char* name : {"\\car.fce", "/car.fce", "C:\\car.fce", "C:car.fce", "c:", "..\\car.fce",
                           "../car.fce", "sub\\..\\..\\car.fce", "sub/..", "..", "a\\..\\b"}) {
    expectOutcome(Case<std::string>{name, std::nullopt});
    expectOutcome(Case<std::u16string>{*utf16FromUtf8(name), std::nullopt});
  }
}

// The POSIX rules as they were before the Windows ones came; every name that
// only Windows refuses stays valid here.
TEST(MemberPath, PosixRulesKeepOtherNamesByteForByte) {
  const Case<std::string> cases[] = {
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
  for (const Case<std::string>& c : cases) expectOutcome(c);
}

// The UTF-16 names Windows will see. Names whose characters have a "\\" or
// "|" byte in a double-byte code page are judged by their characters.
TEST(MemberPath, WindowsRules) {
  const Case<std::u16string> cases[] = {
      // Other machines, devices and drives.
      {u"\\\\server\\share\\car.fce", std::nullopt},
      {u"//server/share/car.fce", std::nullopt},
      {u"\\\\?\\C:\\car.fce", std::nullopt},
      {u"//?/C:/car.fce", std::nullopt},
      {u"\\\\.\\COM1", std::nullopt},
      {u"sub\\C:car.fce", std::nullopt},
      {u"\u8868:car.fce", std::nullopt},
      // Alternate data streams: a colon anywhere.
      {u"car.fce:hidden", std::nullopt},
      {u"car.fce::$DATA", std::nullopt},
      {u"sub/car:", std::nullopt},
      // Devices, as any component, with any extension, in any letter case.
      {u"CON", std::nullopt},
      {u"con", std::nullopt},
      {u"Con.tar.gz", std::nullopt},
      {u"nul.txt", std::nullopt},
      {u"aux .txt", std::nullopt},
      {u"Aux  .x.y", std::nullopt},
      {u"prn.log", std::nullopt},
      {u"COM1", std::nullopt},
      {u"com9.dat", std::nullopt},
      {u"LPT1", std::nullopt},
      {u"lPt9", std::nullopt},
      {u"COM\u00B9", std::nullopt},
      {u"lpt\u00B2.txt", std::nullopt},
      {u"COM\u00B3", std::nullopt},
      {u"LPT\u00B3.txt", std::nullopt},
      {u"CONIN$", std::nullopt},
      {u"conout$.txt", std::nullopt},
      {u"sub\\CON\\x", std::nullopt},
      {u"a/b\\nul", std::nullopt},
      {u"sub/Lpt5.dat\\x", std::nullopt},
      {u"\u8868\\CON.txt", std::nullopt},
      // Components Windows would trim to another name.
      {u"car.viv.", std::nullopt},
      {u"car.viv ", std::nullopt},
      {u"aux ", std::nullopt},
      {u"sub.\\car.fce", std::nullopt},
      {u"sub /car.fce", std::nullopt},
      {u".", std::nullopt},
      {u"...", std::nullopt},
      {u"sub\\.\\car.fce", std::nullopt},
      {u"sub/...", std::nullopt},
      {u"\u30BD.", std::nullopt},
      // Characters no Windows name may hold.
      {u"a<b", std::nullopt},
      {u"a>b", std::nullopt},
      {u"a\"b", std::nullopt},
      {u"sub\\a|b", std::nullopt},
      {u"a?b", std::nullopt},
      {u"*.fce", std::nullopt},
      {u"a\x01", std::nullopt},
      {u"a\tb", std::nullopt},
      {u"\x1F"
       u"a",
       std::nullopt},
      {std::u16string(u"a\0b", 3), std::nullopt},
      {u"\u7AF9|.txt", std::nullopt},
      // Near misses, kept with Windows separators.
      {u"car.fce", u"car.fce"},
      {u"sub/car.fce", u"sub\\car.fce"},
      {u"sub\\car.fce", u"sub\\car.fce"},
      {u"a/b\\c", u"a\\b\\c"},
      {u"console.txt", u"console.txt"},
      {u"CONIN", u"CONIN"},
      {u"nullable.h", u"nullable.h"},
      {u"nul_", u"nul_"},
      {u"xnul", u"xnul"},
      {u"aux1.txt", u"aux1.txt"},
      {u"COM", u"COM"},
      {u"COM10", u"COM10"},
      {u"COM0", u"COM0"},
      {u"LPT0", u"LPT0"},
      {u"LPT\u00B4", u"LPT\u00B4"},
      {u"COM\u2074", u"COM\u2074"},
      {u"COMA.txt", u"COMA.txt"},
      {u"sub\\CONSOLE\\COM10", u"sub\\CONSOLE\\COM10"},
      {u"a.b.c", u"a.b.c"},
      {u".car", u".car"},
      {u"..car", u"..car"},
      {u"car..fce", u"car..fce"},
      {u" car", u" car"},
      {u"my car.fce", u"my car.fce"},
      {u"$DATA", u"$DATA"},
      {u"\u00E9t\u00E9.txt", u"\u00E9t\u00E9.txt"},
      // Characters with a "\\" or "|" byte in code page 932 or 936, and
      // others only ASCII separators and spaces are taken for.
      {u"\u30DD\u30A4\u30F3\u30C8.txt", u"\u30DD\u30A4\u30F3\u30C8.txt"},
      {u"\u7AF9.txt", u"\u7AF9.txt"},
      {u"\u8868CON.txt", u"\u8868CON.txt"},
      {u"\u6771.txt", u"\u6771.txt"},
      {u"\u30BD/\u8868.txt", u"\u30BD\\\u8868.txt"},
      {u"a\uFF3Cb\u2215c", u"a\uFF3Cb\u2215c"},
      {u"CON\u3000", u"CON\u3000"},
      {u"car.fce\u3002", u"car.fce\u3002"},
      {u"\U0001F697.fce", u"\U0001F697.fce"},
  };
  for (const Case<std::u16string>& c : cases) expectOutcome(c);
}

// This host's rules on the archive's bytes, and what a refusal names.
TEST(MemberPath, TheHostJudgesAMemberAsItsFileSystemWillSeeIt) {
  struct HostCase {
    std::string name;
    std::optional<std::string> path;
    std::string subject;  // of the refusal
  };
#ifdef _WIN32
  // Code page 1252, the system's own here: E9 is \u00E9 and B9 is a
  // superscript one.
  const HostCase cases[] = {
      {"sub/f\xE9"
       "e.txt",
       "sub\\f\u00E9e.txt", ""},
      {"COM\xB9.txt", std::nullopt, "COM\u00B9.txt"},
      {"..\\\xE9", std::nullopt, "..\\\u00E9"},
  };
#else
  const HostCase cases[] = {
      {"sub\\f\xE9"
       "e.txt",
       "sub/f\xE9"
       "e.txt",
       ""},
      {"COM\xB9.txt", "COM\xB9.txt", ""},
      {"..\\\xE9", std::nullopt, "..\\\xE9"},
  };
#endif
  for (const HostCase& c : cases) {
    Result<std::string> path = memberOutputPath(c.name);
    if (c.path) {
      ASSERT_TRUE(path.ok()) << c.name;
      EXPECT_EQ(path.value(), *c.path);
    } else {
      ASSERT_FALSE(path.ok()) << c.name << " became " << path.value();
      EXPECT_EQ(path.failure().number, kBadFileName);
      EXPECT_EQ(path.failure().subject, c.subject);
    }
  }
}

}  // namespace
}  // namespace bale
