/*
 * Checks that the two converters undo each other on characters of one to four bytes and return
 * nothing for malformed input.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

// Conversions that must be exact both ways, or refuse.
TEST(Utf8, Utf16RoundTripOrRefuse) {
  for (const char* text : {"", "car.fce", "f\u00E9d\u00E9", "\u8868\u30BD", "\U0001F697x"}) {
    std::optional<std::u16string> wide = utf16FromUtf8(text);
    ASSERT_TRUE(wide) << text;
    EXPECT_EQ(utf8FromUtf16(*wide), text);
  }
  // Compared with a literal as well, since a round trip would still pass if both directions shared
  // one error.
  EXPECT_EQ(utf16FromUtf8("\xF0\x9F\x9A\x97"), std::u16string(u"\U0001F697"));
  for (const char* bad : {"\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF0\x9F\x9A", "\x80"}) {
    EXPECT_FALSE(utf16FromUtf8(bad)) << bad;
  }
  // A high surrogate at the end, a low one with none before it, and a high one followed by
  // another.
  for (const std::u16string& bad : {std::u16string(u"a\xD800"),
                                    std::u16string(u"\xDC00"
                                                   u"b"),
                                    std::u16string(u"\xD83D\xD83D")}) {
    EXPECT_FALSE(utf8FromUtf16(bad));
  }
}

}  // namespace
}  // namespace bale
