// What the copies promise on every host; on Windows both are the buffer.
#include "files/copy_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/replacement_file.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

using CopyFunction = Status (*)(File&, std::uint64_t, File&, std::uint64_t);

// One of the two copy functions with the same signature, so that every case below runs against
// both.
struct Copier {
  const char* label;
  CopyFunction copy;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a parameter, where
// it would otherwise dump the struct's bytes.
void PrintTo(const Copier& c, std::ostream* out) {
  *out << c.label;
}

Status writeString(File& file, const std::string& bytes) {
  return file.writeAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Runs one copy function through real files in a scratch folder. Each call of the helper writes
// the source anew and commits the output only if the copy succeeded.
class CopyRangeTest : public ::testing::TestWithParam<Copier> {
 protected:
  // Writes `source`, then copies [offset, offset + length) of it into a new
  // output between "HEAD" and "TAIL", so that a copy that misplaces the
  // output's position shows.
  Status copyBetweenMarkers(const std::string& source, std::uint64_t offset, std::uint64_t length) {
    scratch_.write("source.viv", source);
    Result<File> from = File::openForReading(scratch_ / "source.viv");
    EXPECT_TRUE(from.ok());
    Result<Folder> folder = Folder::open(scratch_.path().string());
    // An ASSERT needs a function returning void, so the helper records the failed expectation and
    // then leaves with a failure of its own, before value() is called on a result that holds none.
    if (!from.ok() || !folder.ok()) return makeFailure(kInvalidArgument);
    Result<ReplacementFile> out =
        ReplacementFile::create(folder.value(), "out.bin", scratch_ / "out.bin");
    EXPECT_TRUE(out.ok());
    if (!out.ok()) return makeFailure(kInvalidArgument);
    EXPECT_TRUE(writeString(out->file(), "HEAD").ok());
    Status copied = GetParam().copy(from.value(), offset, out->file(), length);
    // Leaves before TAIL and the commit, handing the copy's own failure to the tests that expect
    // one.
    if (!copied.ok()) return copied;
    EXPECT_TRUE(writeString(out->file(), "TAIL").ok());
    EXPECT_TRUE(out->commit().ok());
    return copied;
  }

  ScratchFolder scratch_;
};

TEST_P(CopyRangeTest, CopiesTheRangeExactly) {
  struct Range {
    std::size_t sourceLength;
    std::uint64_t offset;
    std::uint64_t length;
  };
  // More than five of the buffer copy's 1 MiB chunks: from offset 3 it takes five full rounds and
  // a last one of 318 bytes, so a slip in advancing the offset between rounds shows.
  const std::size_t big = 5 * 1024 * 1024 + 321;
  for (const Range& r : {Range{10000, 1234, 5000}, Range{10000, 0, 10000}, Range{10000, 9999, 1},
                         Range{big, 3, big - 3}}) {
    SCOPED_TRACE(::testing::Message() << r.sourceLength << " " << r.offset << "+" << r.length);
    const std::string source = patternBytes(r.sourceLength, 5);
    Status copied = copyBetweenMarkers(source, r.offset, r.length);
    ASSERT_TRUE(copied.ok()) << failureReport(copied.failure());
    const std::string out = scratch_.read("out.bin");
    // The eight extra bytes are the two four-byte markers.
    ASSERT_EQ(out.size(), r.length + 8);
    EXPECT_TRUE(out == "HEAD" + source.substr(r.offset, r.length) + "TAIL");
  }
}

TEST_P(CopyRangeTest, ZeroLengthCopiesNothing) {
  // Offset 50 lies well past the ten-byte source, yet succeeds: with no bytes asked for, the
  // source's end does not matter.
  for (std::uint64_t offset : {0u, 10u, 50u}) {
    Status copied = copyBetweenMarkers(patternBytes(10, 1), offset, 0);
    ASSERT_TRUE(copied.ok()) << failureReport(copied.failure());
    EXPECT_EQ(scratch_.read("out.bin"), "HEADTAIL");
  }
}

TEST_P(CopyRangeTest, SourceShorterThanAskedIsPastEndOfFile) {
  struct Range {
    std::uint64_t offset;
    std::uint64_t length;
  };
  // One byte too many from the start and from the middle, then a start exactly at the end and one
  // far beyond it. For the first, the buffer copy writes the 1000 bytes there are and fails on the
  // next read, which returns nothing.
  for (const Range& r : {Range{0, 1001}, Range{600, 401}, Range{1000, 1}, Range{5000, 10}}) {
    SCOPED_TRACE(::testing::Message() << r.offset << "+" << r.length);
    Status copied = copyBetweenMarkers(patternBytes(1000, 3), r.offset, r.length);
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.failure().number, kPastEndOfFile);
    EXPECT_EQ(copied.failure().subject, scratch_ / "source.viv");
  }
}

INSTANTIATE_TEST_SUITE_P(Copiers, CopyRangeTest,
                         ::testing::Values(Copier{"InKernel", &copyRange},
                                           Copier{"ByBuffer", &copyRangeByBuffer}),
                         [](const ::testing::TestParamInfo<Copier>& info) {
                           // The label becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return std::string(info.param.label);
                         });

// One copier serves many ranges: small ones from its window in whatever
// order they come, across the window's end, and large ones in the kernel.
TEST(RangeCopierTest, EveryRangeArrivesExactly) {
  ScratchFolder scratch;
  const std::size_t window = RangeCopier::kWindow;
  // Three windows long, so that no single fill can hold the whole source.
  const std::string source = patternBytes(3 * window, 8);
  scratch.write("source.viv", source);
  Result<File> from = File::openForReading(scratch / "source.viv");
  ASSERT_TRUE(from.ok());
  struct Range {
    std::uint64_t offset;
    std::uint64_t length;
  };
  // The order matters, since each range meets the window the earlier ones left. The first fills it
  // from 100 and the second reuses it. Offset 50 lies before that start, so the window is read
  // again from 50 up to 131122, which also covers the range at 131067. The last byte, at 393215,
  // leaves a window of one byte, so offset 200 needs another fill. The two ranges longer than
  // kSmall go past the window and leave it as it was.
  const Range ranges[] = {
      {100, 2000},
      {2100, 2000},
      {50, 10},          // back inside the window
      {window - 5, 10},  // across its end
      {window + 1, 0},
      {3 * window - 1, 1},  // the last byte
      {7, 2 * window},
      {200, RangeCopier::kSmall},  // large, then at the limit
      {300, RangeCopier::kSmall + 1},
  };
  Folder folder = scratch.open();
  RangeCopier copier(from.value());
  std::string expected;
  // A single output takes all ranges one after another, so it must equal their concatenation, and
  // a range written at the wrong place or length spoils the comparison.
  Result<ReplacementFile> out = ReplacementFile::create(folder, "out.bin", "out.bin");
  ASSERT_TRUE(out.ok());
  for (const Range& r : ranges) {
    Status copied = copier.copy(r.offset, r.length, out->file());
    ASSERT_TRUE(copied.ok()) << r.offset << "+" << r.length << ": "
                             << failureReport(copied.failure());
    expected += source.substr(r.offset, r.length);
  }
  ASSERT_TRUE(out->commit().ok());
  EXPECT_TRUE(scratch.read("out.bin") == expected);
}

// A range that runs past the source's end is missing bytes, even when it
// begins inside the window.
TEST(RangeCopierTest, ASourceThatEndsFirstIsPastEndOfFile) {
  ScratchFolder scratch;
  scratch.write("source.viv", patternBytes(1000, 9));
  Result<File> from = File::openForReading(scratch / "source.viv");
  ASSERT_TRUE(from.ok());
  Folder folder = scratch.open();
  Result<ReplacementFile> out = ReplacementFile::create(folder, "out.bin", "out.bin");
  ASSERT_TRUE(out.ok());
  RangeCopier copier(from.value());
  // The same copier is used after each failure. At 990 the window gets only 10 of the 20 bytes;
  // 1000 and 5000 are not covered by it, so each reads again and gets nothing.
  for (std::uint64_t offset : {990u, 1000u, 5000u}) {
    Status copied = copier.copy(offset, 20, out->file());
    ASSERT_FALSE(copied.ok()) << offset;
    EXPECT_EQ(copied.failure().number, kPastEndOfFile);
    EXPECT_EQ(copied.failure().subject, scratch / "source.viv");
  }
}

// Two files compared at their own offsets: equal bytes agree whatever the
// buffer's size, and one byte apart, anywhere, or one side ending first,
// does not.
TEST(SameBytesTest, TellsEveryDifferenceOfTwoRanges) {
  ScratchFolder scratch;
  // Compared in pieces of 65536 bytes, this makes three full rounds and a last one of 3392.
  const std::size_t length = 200'000;  // more than a buffer's worth
  const std::string bytes = patternBytes(length + 7, 6);
  scratch.write("one", bytes);
  struct Case {
    const char* what;
    std::string other;
    std::uint64_t otherOffset;
    bool same;
  };
  // Flips one bit of the byte at `at`, counted from the start of the compared range; the 2 skips
  // the "xx" in front, which puts the two ranges at different offsets in their files.
  auto changedAt = [&](std::size_t at) {
    std::string changed = "xx" + bytes;
    changed[2 + at] = static_cast<char>(changed[2 + at] ^ 1);
    return changed;
  };
  // Byte 150001 falls in the third round, which covers 131072 to 196607. A change at `length` is
  // the first byte outside the range and must go unnoticed. The shorter file lacks one byte, so
  // its last read returns 3391 of 3392 and the answer is a difference, not a failure.
  const Case cases[] = {
      {"the same bytes, elsewhere", "xx" + bytes, 2, true},
      {"the first byte apart", changedAt(0), 2, false},
      {"a byte in a later buffer apart", changedAt(150'001), 2, false},
      {"the last byte apart", changedAt(length - 1), 2, false},
      {"a byte past the range apart", changedAt(length), 2, true},
      {"the other shorter", bytes.substr(0, length - 1), 0, false},
  };
  Result<File> one = File::openForReading(scratch / "one");
  ASSERT_TRUE(one.ok());
  for (const Case& c : cases) {
    scratch.write("other", c.other);
    Result<File> other = File::openForReading(scratch / "other");
    ASSERT_TRUE(other.ok());
    Result<bool> same = sameBytes(one.value(), 0, other.value(), c.otherOffset, length);
    ASSERT_TRUE(same.ok()) << c.what;
    EXPECT_EQ(same.value(), c.same) << c.what;
    // Closed before the next round writes a new file under the same name.
    ASSERT_TRUE(other->close().ok());
  }
  // An empty range is equal whatever the offsets, and is answered before anything is read; here
  // one file even stands on both sides.
  Result<bool> nothing = sameBytes(one.value(), 5, one.value(), 9, 0);
  ASSERT_TRUE(nothing.ok());
  EXPECT_TRUE(nothing.value());
}

}  // namespace
}  // namespace bale
