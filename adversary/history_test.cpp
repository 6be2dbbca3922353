// The adversary's own judge of "bytes its file held at one instant": a
// torn copy must never pass for a moment of a write, and a moment of a
// write must never be called torn.
#include <gtest/gtest.h>

#include "adversary/history.h"
#include "testing/test_archive.h"

namespace bale::adversary {
namespace {

TEST(HeldAtOneInstant, TellsMomentsOfAWriteFromTornCopies) {
  const std::string old = "abcdefghij";
  const std::string rewritten = "ABCDEFGHIJ";
  Object whole;
  whole.versions = {old, rewritten};
  whole.changes = {{Change::Kind::kWrite, 0, rewritten}};
  Object backFirst;  // the back half written first, then the front
  backFirst.versions = {old, "abcdeFGHIJ", rewritten};
  backFirst.changes = {{Change::Kind::kWrite, 5, "FGHIJ"}, {Change::Kind::kWrite, 0, "ABCDE"}};
  Object grown;
  grown.versions = {old, old + "xyz"};
  grown.changes = {{Change::Kind::kWrite, 10, "xyz"}};
  Object cut;
  cut.versions = {old, "abcd"};
  cut.changes = {{Change::Kind::kTruncate, 4, ""}};
  struct Case {
    const char* what;
    const Object* object;
    std::string bytes;
    bool held;
  };
  const Case cases[] = {
      {"the old bytes", &whole, old, true},
      {"the new bytes", &whole, rewritten, true},
      {"new up to where the write had come", &whole, "ABCdefghij", true},
      {"old, then new: the write overtook the copy", &whole, "abcDEFGHIJ", false},
      {"new, old, new", &whole, "ABcdEFGHIJ", false},
      {"the back half first, as written", &backFirst, "abcdeFGHIJ", true},
      {"the front half coming, after the back", &backFirst, "ABcdeFGHIJ", true},
      {"old front and part of the back", &backFirst, "abcdefGHIJ", false},
      {"part of what grew", &grown, old + "x", true},
      {"what grew, not from its start", &grown, old + "y", false},
      {"cut short", &cut, "abcd", true},
      {"cut elsewhere", &cut, "abc", false},
      {"the same length of other bytes", &whole, "abcdefghiJ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heldAtOneInstant(*c.object, c.bytes, 0, true), c.held) << c.what;
  }
  // A member's data inside a rewritten archive, as unbaler copies it.
  EXPECT_TRUE(heldAtOneInstant(whole, "CDef", 2, false));
  EXPECT_FALSE(heldAtOneInstant(whole, "cdEF", 2, false));
}

TEST(ReadArchive, TakesWholeArchivesOnly) {
  const std::string archive = testing::archiveBytes({{"carp.txt", "p"}, {"sub\\uk.tga", "uk"}});
  std::optional<std::vector<ArchiveEntry>> entries = readArchive(archive);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].name, "sub/uk.tga");
  EXPECT_EQ(archive.substr((*entries)[1].offset, (*entries)[1].size), "uk");
  EXPECT_FALSE(readArchive(archive.substr(0, archive.size() - 1)));
  EXPECT_FALSE(readArchive(archive + "x"));
  EXPECT_FALSE(readArchive("BIGF"));
}

}  // namespace
}  // namespace bale::adversary
