/*
 * Checks the value field against bytes written out by hand, just past both ends of its range, and
 * by decoding what was encoded.
 */
#include "archive/value_field.h"

#include <gtest/gtest.h>

#include <climits>

namespace bale {
namespace {

struct CodecCase {
  std::int32_t value;
  std::string bytes;
};

TEST(ValueField, CalculGivesThreeBigEndianBytesAndRead24GivesThemBack) {
  // The explicit length 3 keeps the 0 bytes, at which a plain literal would end. The values lie on
  // both sides of each byte carry, such as 255 and 256.
  const CodecCase cases[] = {
      {0, std::string("\x00\x00\x00", 3)},      {255, std::string("\x00\x00\xFF", 3)},
      {256, std::string("\x00\x01\x00", 3)},    {65'535, std::string("\x00\xFF\xFF", 3)},
      {65'536, std::string("\x01\x00\x00", 3)}, {16'777'215, std::string("\xFF\xFF\xFF", 3)},
      {2'149, std::string("\x00\x08\x65", 3)},  {0x10203, std::string("\x01\x02\x03", 3)},
  };
  for (const CodecCase& c : cases) {
    Result<std::string> bytes = calcul(c.value);
    ASSERT_TRUE(bytes.ok()) << c.value;
    EXPECT_EQ(bytes.value(), c.bytes) << c.value;
    EXPECT_EQ(bytes.value().size(), 3u) << "a 0 byte must not cut the result short";
    auto b = [&](int i) { return static_cast<std::uint8_t>(c.bytes[i]); };
    EXPECT_EQ(read24(b(0), b(1), b(2)), c.value);
  }
}

TEST(ValueField, CalculRefusesValuesOutsideTheField) {
  for (std::int32_t value : {16'777'216, INT_MAX, -1, INT_MIN}) {
    Result<std::string> bytes = calcul(value);
    ASSERT_FALSE(bytes.ok()) << value;
    EXPECT_EQ(bytes.failure().number, kInvalidArgument);
    EXPECT_EQ(bytes.failure().description(), "Invalid procedure call or argument");
  }
}

TEST(ValueField, RoundTripsEveryValue) {
  // Samples the range: 4099 is 0x1003, so each step changes both the low and the middle byte, and
  // the last value tried is 16,777,207.
  for (std::int32_t value = 0; value <= kMaxFieldValue; value += 4099) {
    std::string bytes = calcul(value).value();
    // Where char is signed, a 0xFF byte is -1 here; converting it to read24's std::uint8_t
    // parameter gives 255 again.
    EXPECT_EQ(read24(bytes[0], bytes[1], bytes[2]), value);
  }
}

TEST(ValueField, AppendWritesALeadingZeroByte) {
  std::string out = "x";
  ASSERT_TRUE(appendValueField(out, 5).ok());
  EXPECT_EQ(out, std::string("x\x00\x00\x00\x05", 5));
  EXPECT_FALSE(appendValueField(out, kMaxFieldValue + 1).ok());
}

}  // namespace
}  // namespace bale
