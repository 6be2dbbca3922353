/*
 * Feeds hand-made headers and entries to the check and compares the warnings that come out. Each
 * test starts from a consistent two-member archive and bends one part of it or a few. A single
 * helper runs the check from header to last entry, so warnings are compared in the order they
 * arise.
 */
#include "archive/archive_check.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

struct Fixture {
  // Consistent numbers: 16 header bytes and entries of 17 and 16 bytes end the directory at 49,
  // and 100 + 2000 bytes of data end the file at 2149.
  ArchiveHeader header = {kMagic, 2149, 2, 49};
  std::vector<DirEntry> entries = {{49, 100, "carp.txt"}, {149, 2000, "car.fce"}};
  std::uint64_t directoryEnd = 49;
  std::uint64_t claimed = 2100;
};

std::vector<std::string> warningsOf(const Fixture& archive, std::uint64_t fileSize) {
  ArchiveCheck check(archive.header, archive.directoryEnd, fileSize, archive.claimed);
  // The constructor has warned already, so its warnings are taken first and precede those of the
  // entries.
  std::vector<std::string> warnings = check.take();
  for (const DirEntry& entry : archive.entries) {
    check.add(entry);
    for (std::string& warning : check.take()) warnings.push_back(std::move(warning));
  }
  return warnings;
}

TEST(ArchiveCheck, AWellFormedArchiveHasNoWarnings) {
  EXPECT_TRUE(warningsOf(Fixture(), 2149).empty());
  // Shared data within what an archive holds is no fault of the header's.
  Fixture shared;
  // The limit itself, which still passes; the table below goes one higher.
  shared.claimed = 16'777'215;
  EXPECT_TRUE(warningsOf(shared, 2149).empty());
}

TEST(ArchiveCheck, NamesEachBrokenRule) {
  struct Case {
    const char* what;
    void (*breakIt)(Fixture&);
    std::uint64_t fileSize;
    const char* expected;
  };
  const Case cases[] = {
      {"magic",
       [](Fixture& a) {
         a.header.magic = {'B', 'I', 'G', '4'};
       },
       2149, "magic"},
      {"total size", [](Fixture&) {}, 3000, "total size 2149"},
      {"header size", [](Fixture& a) { a.header.headerSize = 50; }, 2149, "header size 50"},
      {"gap", [](Fixture& a) { a.entries[1].dataOffset = 150; }, 2150, "entry 2 begins at 150"},
      {"into the directory", [](Fixture& a) { a.entries[0].dataOffset = 10; }, 2149,
       "entry 1 begins inside the directory"},
      {"more claimed than an archive holds", [](Fixture& a) { a.claimed = 16'777'216; }, 2149,
       "the members claim 16777216 bytes, more than an archive holds (16777215)"},
  };
  for (const Case& c : cases) {
    Fixture archive;
    c.breakIt(archive);
    std::vector<std::string> warnings = warningsOf(archive, c.fileSize);
    // A substring in any warning is enough, because one break can cause several: moving entry 1 to
    // 10 also puts it out of place, and entry 2 is then expected at 110.
    bool found = false;
    for (const std::string& warning : warnings) {
      found = found || warning.find(c.expected) != std::string::npos;
    }
    EXPECT_TRUE(found) << c.what;
  }
}

TEST(ArchiveCheck, EachEntryIsJudgedAfterTheOneBeforeItAndWarnedOnce) {
  // The second entry's gap moves the expected offset on: the third, right
  // after it, is fine.
  Fixture archive;
  archive.header.memberCount = 3;
  archive.entries = {{49, 100, "a"}, {200, 10, "b"}, {210, 5, "c"}};
  EXPECT_EQ(
      warningsOf(archive, 2149),
      std::vector<std::string>{"entry 2 begins at 200, not right after the one before (149)"});
}

// An empty member has no data to overlap the directory with: where it
// begins there, it is only out of its place.
TEST(ArchiveCheck, AnEmptyMemberInsideTheDirectoryIsWarnedOnce) {
  Fixture archive;
  archive.entries[0] = {10, 0, "empty.txt"};
  // The empty member ends where it begins, at 10, so this offset is the expected one. Only the
  // overlap of its 2000 bytes with the directory is left to warn of.
  archive.entries[1].dataOffset = 10;
  // 10 + 2000, the file length passed below, so that the header adds no warning.
  archive.header.totalSize = 2010;
  EXPECT_EQ(warningsOf(archive, 2010),
            (std::vector<std::string>{"entry 1 begins at 10, not right after the one before (49)",
                                      "entry 2 begins inside the directory"}));
}

}  // namespace
}  // namespace bale
