#include "archive/directory_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "frame/file.h"
#include "frame/memory_source.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::entryBytes;
using testing::valueField;

// Small pieces, so that reads cross every boundary.
Result<ArchiveDirectory> readBytes(const std::string& bytes) {
  MemorySource source(bytes, 3);
  return readDirectory(source, "test.viv");
}

TEST(DirectoryReader, ReadsTheWorkedExample) {
  Result<ArchiveDirectory> directory = readBytes(testing::workedExampleArchive());
  ASSERT_TRUE(directory.ok()) << failureReport(directory.failure());
  EXPECT_EQ(directory->header.totalSize, 2149);
  EXPECT_EQ(directory->header.memberCount, 2);
  EXPECT_EQ(directory->header.headerSize, 49);
  EXPECT_EQ(directory->directoryEnd, 49u);
  std::vector<DirEntry> expected = {{49, 100, "carp.txt"}, {149, 2000, "car.fce"}};
  EXPECT_EQ(directory->entries, expected);
}

TEST(DirectoryReader, ReadsTheEmptyArchive) {
  Result<ArchiveDirectory> directory =
      readBytes(std::string("BIGF\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x10", 16));
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(directory->header.memberCount, 0);
  EXPECT_TRUE(directory->entries.empty());
  EXPECT_EQ(directory->directoryEnd, 16u);
}

TEST(DirectoryReader, ChecksNothingTheArchiveClaims) {
  // Wrong magic, non-zero lead bytes, nonsense sizes, offsets into the
  // directory: all read as they stand.
  std::string bytes = "JUNK" + valueField(7, 'x') + valueField(1, '\x01') + valueField(3) +
                      valueField(2, '\xFF') + valueField(5, '\x01') + "a" + std::string(1, '\0');
  Result<ArchiveDirectory> directory = readBytes(bytes);
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(directory->header.magic, (std::array<char, 4>{'J', 'U', 'N', 'K'}));
  EXPECT_EQ(directory->header.totalSize, 7);
  std::vector<DirEntry> expected = {{2, 5, "a"}};
  EXPECT_EQ(directory->entries, expected);
}

TEST(DirectoryReader, KeepsNameBytesAsTheyAre) {
  std::string name = "CAR\\sub \xE9\x7F.fce";
  std::string bytes = "BIGF" + valueField(0) + valueField(2) + valueField(0) +
                      entryBytes(1, 2, name) + entryBytes(3, 4, "");
  Result<ArchiveDirectory> directory = readBytes(bytes);
  ASSERT_TRUE(directory.ok());
  ASSERT_EQ(directory->entries.size(), 2u);
  EXPECT_EQ(directory->entries[0].name, name);
  EXPECT_EQ(directory->entries[1].name, "");
  EXPECT_EQ(directory->entries[1].dataSize, 4);
}

TEST(DirectoryReader, ReadsNamesLongerThanItsBuffer) {
  std::string name(200'000, 'n');
  std::string bytes =
      "BIGF" + valueField(0) + valueField(1) + valueField(0) + entryBytes(0, 0, name);
  MemorySource source(bytes, 1 << 20);
  Result<ArchiveDirectory> directory = readDirectory(source, "x");
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(directory->entries[0].name, name);
  EXPECT_EQ(directory->directoryEnd, bytes.size());
}

TEST(DirectoryReader, StopsAtTheEndOfTheFileWithFailure62) {
  std::string example = testing::workedExampleArchive();
  std::string header = example.substr(0, 16);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"inside the magic", "BIG"},
      {"inside the header", example.substr(0, 11)},
      {"header without its entries", header},
      {"inside an entry's value fields", example.substr(0, 22)},
      {"name without its 0 byte", example.substr(0, 30)},
      {"second entry missing", example.substr(0, 33)},
      // A huge count in a tiny file fails at the end, not on memory.
      {"count far beyond the file",
       "BIGF" + valueField(0) + valueField(16'777'215) + valueField(0) + entryBytes(0, 0, "a")},
  };
  for (const Case& c : cases) {
    Result<ArchiveDirectory> directory = readBytes(c.bytes);
    ASSERT_FALSE(directory.ok()) << c.what;
    EXPECT_EQ(directory.failure().number, kPastEndOfFile) << c.what;
    EXPECT_EQ(directory.failure().description, "Input past end of file");
    EXPECT_EQ(directory.failure().subject, "test.viv");
  }
}

TEST(DirectoryReader, ReadsFromARealFile) {
  testing::ScratchFolder folder;
  folder.write("car.viv", testing::workedExampleArchive());
  Result<File> file = File::openForReading(folder / "car.viv");
  ASSERT_TRUE(file.ok());
  Result<ArchiveDirectory> directory = readDirectory(file.value(), file->path());
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(directory->entries.size(), 2u);
}

}  // namespace
}  // namespace bale
