#include "base/terminal_text.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace bale {
namespace {

TEST(TerminalSafe, EscapesWhatCouldDriveATerminalOrBreakALine) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string_view shown;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"plain name", "car.fce", "car.fce"},
      {"empty", "", ""},
      {"spaces, quotes and markup", "<h1>\"a b\"</h1> & 'c'", "<h1>\"a b\"</h1> & 'c'"},
      // Doubled, as it starts every escape, on every host: names that an
      // escape spells out stay apart from the bytes it stands for.
      {"backslash", "dash\\car.fce", "dash\\\\car.fce"},
      {"an escape already spelt out", "\\033", "\\\\033"},
      {"a path of Windows", "C:\\cars\\car.viv", "C:\\\\cars\\\\car.viv"},
      {"named controls", "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v"},
      {"title and clear screen", "\x1b]0;owned\a\x1b[2J", "\\033]0;owned\\a\\033[2J"},
      {"other controls", "\x01\x1f\x7f", "\\001\\037\\177"},
      {"a zero byte", "a\0b"sv, "a\\000b"},
      {"two-, three- and four-byte characters", "fédération-車-😀", "fédération-車-😀"},
      {"first character after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"C1 controls CSI and NEL", "a\302\2332J\302\205", "a\\302\\2332J\\302\\205"},
      {"the last C1 control", "a\302\237b", "a\\302\\237b"},
      {"bytes that are never UTF-8", "car\xff\xfe.fce", "car\\377\\376.fce"},
      {"a lone continuation byte", "\x80x", "\\200x"},
      {"a character cut short at the end", "ab\xe8\xbb", "ab\\350\\273"},
      {"a lead byte before ASCII", "\350a", "\\350a"},
      {"a lead byte before a valid character", "\xc3\xc3\xa9", "\\303é"},
      {"an overlong slash", "\xc0\xaf", "\\300\\257"},
      {"an overlong NUL in three bytes", "\xe0\x80\x80", "\\340\\200\\200"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"the last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalSafe(c.text), c.shown) << c.what;
  }
}

// Two names that differ print differently: an escape and the bytes it
// stands for never meet on one line.
TEST(TerminalSafe, DistinctNamesPrintDistinctly) {
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"a\x83", "a\\203"},          {"x\n", "x\\n"}, {"a\\b", "a\\\\b"}, {"\x1b", "\\033"},
      {"c\xc2\x85", "c\\302\\205"},
  };
  for (auto [one, other] : pairs) {
    EXPECT_NE(terminalSafe(one), terminalSafe(other)) << terminalSafe(one);
  }
}

// However long a name, what is shown of it is bounded: its first
// kLongestShown bytes, never half a character, then the mark.
TEST(TerminalSafe, ALongNameIsCutAtAFixedLengthAndMarked) {
  const std::string limit(kLongestShown, 'a');
  const std::string euro = "\xe2\x82\xac";      // three bytes
  const std::string face = "\xf0\x9f\x98\x80";  // four bytes
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"as long as shown", limit, limit},
      {"one byte more", limit + "b", limit + std::string(kCutMark)},
      {"a character across the cut", limit.substr(2) + euro + "z",
       limit.substr(2) + std::string(kCutMark)},
      {"a character ending at the cut", limit.substr(3) + euro + "z",
       limit.substr(3) + euro + std::string(kCutMark)},
      {"a four-byte character one byte across the cut", limit.substr(3) + face + "z",
       limit.substr(3) + std::string(kCutMark)},
      {"a four-byte character three bytes across the cut", limit.substr(1) + face + "z",
       limit.substr(1) + std::string(kCutMark)},
      {"a four-byte character ending at the cut", limit.substr(4) + face + "z",
       limit.substr(4) + face + std::string(kCutMark)},
      {"a mebibyte", std::string(1 << 20, 'n'),
       std::string(kLongestShown, 'n') + std::string(kCutMark)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shownText(c.text), c.shown) << c.what;
    EXPECT_EQ(terminalSafe(c.text), c.shown) << c.what;
  }
  // The cut counts the name's own bytes, not their escapes.
  EXPECT_EQ(terminalSafe(std::string(kLongestShown + 1, '\n')), [] {
    std::string escaped;
    for (std::size_t i = 0; i < kLongestShown; ++i) escaped += "\\n";
    return escaped;
  }() + std::string(kCutMark));
}

}  // namespace
}  // namespace bale
