/*
 * Runs the directory's two passes over archives built in memory and, at the end, over a file on
 * disk. Most tests make a reader with check(), then collect what forEachEntry() hands out and how
 * it ended. Source pieces and block lengths are varied so that entries are met both whole and cut
 * by a block's end. The later tests alter the bytes between the passes, and expect the entries of
 * earlier blocks and nothing from the changed one.
 */
#include "archive/directory_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "files/file.h"
#include "testing/memory_source.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::entryBytes;
using testing::valueField;

constexpr std::size_t kBlock = kDirectoryBlockLength;

// The total size and header size stay 0, since the reader stores them without comparing them with
// anything.
std::string header(std::uint32_t count) {
  return "BIGF" + valueField(0) + valueField(count) + valueField(0);
}

// What the second pass handed out, and how it ended.
struct Walk {
  Status status;
  std::vector<DirEntry> entries;
};

Walk walk(const DirectoryReader& reader) {
  Walk result;
  result.status = reader.forEachEntry([&](const DirEntry& entry) {
    // Copies the entry, because the reader fills the same DirEntry again for the next one.
    result.entries.push_back(entry);
    return Status();
  });
  return result;
}

// Both passes over `bytes`, handed out in small pieces so that reads cross
// every boundary.
Result<std::vector<DirEntry>> readBytes(const std::string& bytes) {
  MemorySource source(bytes, 3);
  Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv");
  if (!reader.ok()) return reader.failure();
  Walk second = walk(reader.value());
  // Entries handed out before a failure are dropped here; tests that need them call walk()
  // themselves.
  if (!second.status.ok()) return second.status.failure();
  return second.entries;
}

TEST(DirectoryReader, ReadsTwoMembersInBothPassesAsOftenAsAsked) {
  std::string bytes = testing::twoMemberArchive();
  MemorySource source(bytes, 3);
  Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv");
  ASSERT_TRUE(reader.ok()) << failureReport(reader.failure());
  EXPECT_EQ(reader->header().totalSize, 2149);
  EXPECT_EQ(reader->header().memberCount, 2);
  EXPECT_EQ(reader->header().headerSize, 49);
  EXPECT_EQ(reader->directoryEnd(), 49u);
  std::vector<DirEntry> expected = {{49, 100, "carp.txt"}, {149, 2000, "car.fce"}};
  // Each walk builds its own cursor and leaves the reader as it was, so a second one has to give
  // the same entries.
  for (int pass = 0; pass < 2; ++pass) {
    Walk second = walk(reader.value());
    ASSERT_TRUE(second.status.ok()) << failureReport(second.status.failure());
    EXPECT_EQ(second.entries, expected);
  }
}

TEST(DirectoryReader, ReadsTheEmptyArchive) {
  std::string bytes("BIGF\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x10", 16);
  MemorySource source(bytes);
  Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv");
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader->header().memberCount, 0);
  // No entries follow, so the directory ends with the header. The second pass still reads and
  // verifies those 16 bytes.
  EXPECT_EQ(reader->directoryEnd(), 16u);
  Walk second = walk(reader.value());
  EXPECT_TRUE(second.status.ok());
  EXPECT_TRUE(second.entries.empty());
}

TEST(DirectoryReader, ChecksNothingTheArchiveClaims) {
  // Wrong magic, non-zero lead bytes, nonsense sizes, offsets into the
  // directory: all read as they stand.
  std::string bytes = "JUNK" + valueField(7, 'x') + valueField(1, '\x01') + valueField(3) +
                      valueField(2, '\xFF') + valueField(5, '\x01') + "a" + std::string(1, '\0');
  MemorySource source(bytes, 3);
  Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv");
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(reader->header().magic, (std::array<char, 4>{'J', 'U', 'N', 'K'}));
  // The lead byte 'x' leaves no trace: only the last three bytes of a field make up its value.
  EXPECT_EQ(reader->header().totalSize, 7);
  EXPECT_EQ(walk(reader.value()).entries, (std::vector<DirEntry>{{2, 5, "a"}}));
}

// What the members claim together, shared data counted each time, whether
// their entries lie in one block or across blocks.
TEST(DirectoryReader, AddsUpWhatTheMembersClaim) {
  std::string bytes = header(4) + entryBytes(30, 16'777'215, "a") +
                      entryBytes(30, 16'777'215, "b") + entryBytes(0, 0, std::string(3000, 'c')) +
                      entryBytes(1, 7, "d");
  // Blocks of 7 bytes never hold an entry's eight field bytes, so every entry is pieced together.
  // With 1000, only the entry with the 3,000-byte name crosses blocks. In the default block the
  // whole directory of 3,055 bytes lies at once.
  for (std::size_t blockLength : {std::size_t{7}, std::size_t{1000}, kBlock}) {
    MemorySource source(bytes, 5);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "x", blockLength);
    ASSERT_TRUE(reader.ok());
    // 33,554,437, twice what one field can hold: the sum is kept in 64 bits and is not capped.
    EXPECT_EQ(reader->claimedDataSize(), 2u * 16'777'215 + 7) << blockLength;
  }
}

TEST(DirectoryReader, KeepsNameBytesAsTheyAre) {
  std::string name = "CAR\\sub \xE9\x7F.fce";
  // The entry with the empty name is nine bytes long, its 0 byte coming right after the fields. It
  // must be read as an entry and not as the directory's end.
  Result<std::vector<DirEntry>> entries =
      readBytes(header(2) + entryBytes(1, 2, name) + entryBytes(3, 4, ""));
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries.value(), (std::vector<DirEntry>{{1, 2, name}, {3, 4, ""}}));
}

TEST(DirectoryReader, ReadsTheLongestNameAcrossSeveralBlocks) {
  const std::string name(kLongestName, 'n');
  std::string bytes = header(2) + entryBytes(0, 0, name) + entryBytes(7, 8, "after");
  // Three bytes at a time or everything at once: the block has to be filled to the same length
  // either way, or the hashes of the two passes would cover different bytes.
  for (std::size_t piece : {std::size_t{3}, std::size_t{1} << 20}) {
    MemorySource source(bytes, piece);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "x", 1000);
    ASSERT_TRUE(reader.ok());
    // Nothing follows the directory here, so its end is the end of the source.
    EXPECT_EQ(reader->directoryEnd(), bytes.size());
    Walk second = walk(reader.value());
    ASSERT_TRUE(second.status.ok());
    EXPECT_EQ(second.entries, (std::vector<DirEntry>{{0, 0, name}, {7, 8, "after"}}));
  }
}

// A source that tells how far into it anything was read.
class WatchedSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    Result<std::size_t> got = MemorySource::readAt(offset, into);
    // Counts the bytes delivered, not those asked for, and keeps the furthest point reached.
    if (got.ok()) reached = std::max<std::uint64_t>(reached, offset + got.value());
    return got;
  }
  std::uint64_t reached = 0;
};

// One byte past kLongestName a name is refused, whatever follows: the rest
// is neither read nor held, and the failure names the name's first bytes.
TEST(DirectoryReader, ANameLongerThanTheLimitIsRefusedAsSoonAsSeen) {
  // One good entry comes first, so the long name begins at offset 38: 30 bytes of header and
  // entry, then 8 of fields.
  const std::string first = header(3) + entryBytes(0, 1, "a.txt");
  const std::string tooLong(kLongestName + 1, 'n');
  struct Case {
    const char* what;
    std::string bytes;
    FailureNumber number;
  };
  // The first and last cases are one byte apart. With 4,097 bytes the name is too long even though
  // no 0 byte was seen. With 4,096 it could still end properly, so the reader asks for more and
  // meets the end of the file.
  const Case cases[] = {
      {"one byte too long, then the file ends",
       first + entryBytes(0, 0, tooLong).substr(0, 8) + tooLong, kBadFileName},
      {"a name of 16 MiB", first + entryBytes(0, 0, std::string(16 << 20, 'n')), kBadFileName},
      {"the longest, then the file ends",
       first + entryBytes(0, 0, std::string(kLongestName, 'n')).substr(0, 8 + kLongestName),
       kPastEndOfFile},
  };
  for (std::size_t blockLength : {std::size_t{1000}, kBlock}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", blocks of " << blockLength);
      WatchedSource source(c.bytes, 5000);
      Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv", blockLength);
      ASSERT_FALSE(reader.ok());
      EXPECT_EQ(reader.failure().number, c.number);
      if (c.number == kBadFileName) {
        // The subject holds the 4,097 bytes read so far, even when the name goes on for 16 MiB.
        EXPECT_EQ(reader.failure().subject, tooLong);
        // The byte that decides is the last one needed, but its block is read whole, hence the
        // extra blockLength. With blocks of 1000 that allows 5,135 bytes of the 16 MiB.
        EXPECT_LE(source.reached, first.size() + 8 + kLongestName + 1 + blockLength);
      }
    }
  }
}

TEST(DirectoryReader, ReadsEntriesLyingAcrossABlocksEnd) {
  // A padding entry puts the 11 bytes of "ab"'s entry at every position
  // around the first block's end: fields cut, name cut, terminator alone in
  // the next block, ending right at it; then the 10 bytes of "c" follow, so
  // the directory itself ends before, at and after the block's end.
  constexpr std::size_t kSmallBlock = 2048;
  // The number of bytes left in the first block after the padding entry. At 0 the entry of "ab"
  // opens the second block, at 10 only its 0 byte falls there, and at 11 it ends with the first.
  // At 21 the whole directory ends with the block, and at 22 one byte before.
  for (std::size_t before = 0; before <= 22; ++before) {
    std::size_t padding = kSmallBlock - before - kHeaderLength - kEntryFixedLength;
    std::string bytes = header(3) + entryBytes(1, 2, std::string(padding, 'p')) +
                        entryBytes(3, 4, "ab") + entryBytes(5, 6, "c") + "data";
    MemorySource source(bytes, 1000);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "x", kSmallBlock);
    ASSERT_TRUE(reader.ok()) << before;
    // Less the four bytes of "data", which lie in the blocks read but not in the directory.
    EXPECT_EQ(reader->directoryEnd(), bytes.size() - 4) << before;
    Walk second = walk(reader.value());
    ASSERT_TRUE(second.status.ok()) << before;
    std::vector<DirEntry> expected = {{1, 2, std::string(padding, 'p')}, {3, 4, "ab"}, {5, 6, "c"}};
    EXPECT_EQ(second.entries, expected) << before;
  }
}

TEST(DirectoryReader, StopsAtTheEndOfTheFileWithFailure62) {
  std::string example = testing::twoMemberArchive();
  // A directory of two blocks and a bit, in entries of 1,009 bytes.
  std::string twoBlocks = header(131);
  for (int i = 0; i < 131; ++i) twoBlocks += entryBytes(0, 0, std::string(1000, 'a'));
  // 132,195 bytes against 131,072, so 1,123 bytes are left for the third block.
  static_assert(16 + 131 * 1009 > 2 * kBlock);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The end is met in two ways. A cut at exactly kBlock leaves a full block, and the read for the
  // next one brings nothing. A shorter cut leaves a block that is not full, and the reader refuses
  // to go past it without reading on.
  const Case cases[] = {
      {"empty file", ""},
      {"inside the magic", "BIG"},
      {"inside the header", example.substr(0, 11)},
      {"header without its entries", example.substr(0, 16)},
      {"inside an entry's value fields", example.substr(0, 22)},
      {"name without its 0 byte", example.substr(0, 30)},
      {"second entry missing", example.substr(0, 33)},
      {"last 0 byte missing", example.substr(0, 48)},
      {"at the end of a full first block", twoBlocks.substr(0, kBlock)},
      {"one byte into the second block", twoBlocks.substr(0, kBlock + 1)},
      {"at the end of a full second block", twoBlocks.substr(0, 2 * kBlock)},
      {"last entry cut in the third block", twoBlocks.substr(0, twoBlocks.size() - 1)},
      // A huge count in a tiny file fails at the end, not on memory.
      {"count far beyond the file", header(16'777'215) + entryBytes(0, 0, "a")},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes, 1000);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "test.viv");
    ASSERT_FALSE(reader.ok()) << c.what;
    EXPECT_EQ(reader.failure().number, kPastEndOfFile) << c.what;
    EXPECT_EQ(reader.failure().description(), "Input past end of file");
    EXPECT_EQ(reader.failure().subject, "test.viv");
  }
  // The same bytes uncut are read without failure, so it is the cuts that fail above.
  EXPECT_TRUE(readBytes(example.substr(0, 49)).ok());
  EXPECT_TRUE(readBytes(twoBlocks).ok());
}

TEST(DirectoryReader, StopsAtTheFirstFailingVisitWithItsFailure) {
  std::string bytes =
      header(3) + entryBytes(0, 0, "a") + entryBytes(0, 0, "b") + entryBytes(0, 0, "c");
  MemorySource source(bytes);
  Result<DirectoryReader> reader = DirectoryReader::check(source, "x");
  ASSERT_TRUE(reader.ok());
  std::vector<std::string> visited;
  Status status = reader->forEachEntry([&](const DirEntry& entry) {
    visited.push_back(entry.name);
    return entry.name == "b" ? Status(makeFailure(kBadFileName, "b")) : Status();
  });
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kBadFileName);
  // The visitor's own subject comes back, not the reader's "x": the failure is passed on
  // untouched.
  EXPECT_EQ(status.failure().subject, "b");
  // "b" was handed out before its visit failed, and "c" never was.
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b"}));
}

// A directory of 150 entries of 1,009 bytes over two blocks and a bit; the
// 65th and the 130th lie across a block's end.
constexpr std::size_t kEntries = 150;
// The 64th entry ends at 64,592 and the 65th at 65,601, on either side of the block's end at
// 65,536. Tests below count on the 65th being cut.
static_assert(16 + 64 * 1009 < kBlock && kBlock < 16 + 65 * 1009);

std::string threeBlocks() {
  std::string bytes = header(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    // The letter changes from entry to entry, so one that is skipped or repeated shows in the
    // names.
    bytes += entryBytes(i, 1, std::string(1000, static_cast<char>('a' + i % 26)));
  }
  return bytes + "member data";
}

// How many entries of threeBlocks() lie wholly before the block of `offset`.
std::size_t entriesBeforeBlockOf(std::size_t offset) {
  // Rounds down to the start of the block. An offset in the first block gives 0 entries, one in
  // the second 64, and one in the third 129, since an entry cut by the block's start is not
  // counted.
  std::size_t blockStart = offset / kBlock * kBlock;
  std::size_t count = 0;
  while (count < kEntries && kHeaderLength + (count + 1) * 1009 <= blockStart) ++count;
  return count;
}

TEST(DirectoryReader, AChangeBetweenThePassesIsPathFileAccessBeforeAnyEntryOfItsBlock) {
  const std::string original = threeBlocks();
  // Takes off the 11 bytes of "member data".
  const std::size_t end = original.size() - 11;
  struct Case {
    const char* what;
    std::size_t offset;
    char value;
  };
  // Offset 11 is the low byte of the count, which the second pass reads but does not use: only the
  // hash can tell that it changed. The entry across the block's end begins in a good block, yet is
  // held back because its tail lies in a changed one. The last 0 byte is the final byte hashed.
  const Case cases[] = {
      {"the header's count", 11, 79},
      {"a name in the first block", 5000, '!'},
      {"the entry across the block's end, in its second block", kBlock + 2, '!'},
      {"an entry's fields in the second block", kHeaderLength + 70 * 1009 + 2, 9},
      {"a name's 0 byte made part of the name", kHeaderLength + 70 * 1009 - 1, 'x'},
      {"the last 0 byte", end - 1, 'x'},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case. The source has to read from this very string, so that the write
    // below reaches the second pass.
    std::string bytes = original;
    MemorySource source(bytes, 5000);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "car.viv");
    ASSERT_TRUE(reader.ok()) << c.what;
    ASSERT_EQ(reader->directoryEnd(), end);
    bytes[c.offset] = c.value;
    Walk second = walk(reader.value());
    ASSERT_FALSE(second.status.ok()) << c.what;
    EXPECT_EQ(second.status.failure().number, kPathFileAccess) << c.what;
    EXPECT_EQ(second.status.failure().subject, "car.viv") << c.what;
    // Counted by whole blocks: a change at 5000 yields no entry at all, though four entries end
    // before it, because a block is verified before any of it is parsed.
    std::size_t before = entriesBeforeBlockOf(c.offset);
    // Stops the test on a mismatch, since the loop below indexes the entries up to this count.
    ASSERT_EQ(second.entries.size(), before) << c.what;
    for (std::size_t i = 0; i < before; ++i) {
      EXPECT_EQ(second.entries[i].name, std::string(1000, static_cast<char>('a' + i % 26)))
          << c.what;
    }
  }
}

TEST(DirectoryReader, ChangesOutsideTheDirectoryOrToTheSameBytesPass) {
  const std::string original = threeBlocks();
  struct Case {
    const char* what;
    std::size_t offset;
    char value;
  };
  // The member data share the third block with the directory's tail, but both passes hash that
  // block only up to the directory's end. Writing the same byte again leaves the hash as it was:
  // contents are compared, not the fact of a write.
  const Case cases[] = {
      {"member data", original.size() - 3, 'X'},
      {"the same byte written again", kBlock, original[kBlock]},
  };
  for (const Case& c : cases) {
    std::string bytes = original;
    MemorySource source(bytes);
    Result<DirectoryReader> reader = DirectoryReader::check(source, "car.viv");
    ASSERT_TRUE(reader.ok());
    bytes[c.offset] = c.value;
    Walk second = walk(reader.value());
    EXPECT_TRUE(second.status.ok()) << c.what;
    EXPECT_EQ(second.entries.size(), kEntries) << c.what;
  }
}

#ifndef _WIN32  // on Windows nobody may write the archive while it is read
// The file stays open between the passes while another writer rewrites it
// in place: the same inode, other bytes.
TEST(DirectoryReader, AFileRewrittenInPlaceBetweenThePassesIsPathFileAccess) {
  const std::string original = threeBlocks();
  std::string renamed = original;
  // Falls inside the name of the 70th entry, so the fields and the length of the directory stay
  // the same.
  renamed[kBlock + 5000] = '!';
  struct Case {
    const char* what;
    std::string rewritten;
    bool ok;
    std::size_t handedOut;
  };
  // A file that became too short is reported as changed and not as kPastEndOfFile, because the
  // first pass has already read those bytes. In both failures of the second block the 64 entries
  // before it are handed out first. Growth goes unnoticed, as the second pass stops at the
  // directory's end.
  const Case cases[] = {
      {"a name changed in the second block", renamed, false, entriesBeforeBlockOf(kBlock)},
      {"cut inside the second block", original.substr(0, kBlock + 10), false,
       entriesBeforeBlockOf(kBlock)},
      {"cut to nothing", "", false, 0},
      {"grown after the directory", original + "more data", true, kEntries},
  };
  for (const Case& c : cases) {
    testing::ScratchFolder folder;
    folder.write("car.viv", original);
    Result<File> file = File::openForReading(folder / "car.viv");
    ASSERT_TRUE(file.ok());
    Result<DirectoryReader> reader = DirectoryReader::check(file.value(), file->path());
    ASSERT_TRUE(reader.ok()) << c.what;
    {
      // Truncating keeps the file that the reader has open. The inner scope closes the stream, so
      // the new bytes are written out before the second pass begins.
      std::ofstream out(folder / "car.viv", std::ios::binary | std::ios::trunc);
      out << c.rewritten;
    }
    // Guards the test itself: had the path come to name a new file, the open one would still hold
    // the old bytes and no change could be seen.
    ASSERT_TRUE(file->isSameFileAs(folder / "car.viv"));
    Walk second = walk(reader.value());
    EXPECT_EQ(second.status.ok(), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(second.status.failure().number, kPathFileAccess) << c.what;
      EXPECT_EQ(second.status.failure().subject, folder / "car.viv") << c.what;
    }
    EXPECT_EQ(second.entries.size(), c.handedOut) << c.what;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
