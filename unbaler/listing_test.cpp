/*
 * Runs listArchive on small files in a scratch folder and compares the status, the printed lines
 * and the notes with exact values. The cases are a well-formed archive, one that breaks directory
 * rules, one with members a run refuses, and files that cannot be listed at all. Notes are
 * compared as whole vectors, so their order and wording are pinned too.
 */
#include "unbaler/listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::entryBytes;
using testing::RecordingReporter;
using testing::valueField;

struct Listing {
  Status status;
  std::string out;
  std::vector<std::string> notes;
};

Listing list(const std::string& path) {
  std::ostringstream out;
  RecordingReporter reporter;
  Status status = listArchive(path, out, reporter);
  return {status, out.str(), reporter.notes};
}

TEST(Listing, PrintsOffsetSizeAndNameOfEachEntryAndWritesNothing) {
  testing::ScratchFolder folder;
  folder.write("car.viv", testing::twoMemberArchive());
  Listing listing = list(folder / "car.viv");
  EXPECT_TRUE(listing.status.ok());
  // The header takes 16 bytes and an entry 8 plus its name and a null: 16 + 17 + 16 = 49, where
  // the first data begins, and 49 + 100 = 149 for the second.
  EXPECT_EQ(listing.out,
            "      49      100 carp.txt\n"
            "     149     2000 car.fce\n");
  EXPECT_TRUE(listing.notes.empty());
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
}

TEST(Listing, WarnsWhereTheArchiveBreaksItsRulesButStillLists) {
  testing::ScratchFolder folder;
  // The directory ends at 16 + 8 + 6 = 30, and two bytes of data make up the 32 the header claims,
  // so the total size draws no warning. The one offset 3 breaks two rules at once.
  std::string bytes =
      "BIGX" + valueField(32) + valueField(1) + valueField(16) + entryBytes(3, 2, "a.bin") + "zz";
  folder.write("odd.viv", bytes);
  Listing listing = list(folder / "odd.viv");
  EXPECT_TRUE(listing.status.ok());
  EXPECT_EQ(listing.out, "       3        2 a.bin\n");
  EXPECT_EQ(listing.notes, (std::vector<std::string>{
                               "warning: the magic is not \"BIGF\"",
                               "warning: the header size 16 differs from the directory's end 30",
                               "warning: entry 1 begins at 3, not right after the one before (30)",
                               "warning: entry 1 begins inside the directory",
                           }));
}

// Each member a run would stop at is warned of with the failure the run
// ends with; the listing goes on past it.
TEST(Listing, WarnsOfEveryMemberARunWouldStopAt) {
  testing::ScratchFolder folder;
  std::string bytes = testing::archiveBytes({{"a.txt", "1"},
                                             {"../escape.txt", "2"},
                                             {"/etc/abs.txt", "3"},
                                             {"car.viv", "4"},
                                             {"sub/car.viv", "5"}});
  // Without its last byte the file is one shorter than its header claims, and the fifth member,
  // whose data was that byte, runs past the end.
  bytes.pop_back();
  // The file's own name matters: entry 4 bears it in the same folder and is refused for that,
  // entry 5 bears it in a sub-folder and fails for its data alone.
  folder.write("car.viv", bytes);
  Listing listing = list(folder / "car.viv");
  EXPECT_TRUE(listing.status.ok());
  const std::string stop = "warning: entry ";
  EXPECT_EQ(
      listing.notes,
      (std::vector<std::string>{
          "warning: the total size " + std::to_string(bytes.size() + 1) +
              " differs from the file's length " + std::to_string(bytes.size()),
          stop + "2: a run stops here with Error # 52 : Bad file name or number: ../escape.txt",
          stop + "3: a run stops here with Error # 52 : Bad file name or number: /etc/abs.txt",
          stop + "4: a run stops here with Error # 75 : Path/File access error: car.viv",
          stop + "5: a run stops here with Error # 62 : Input past end of file: sub/car.viv",
      }));
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
}

TEST(Listing, EndsInAFailureWithItsNumberAndFile) {
  testing::ScratchFolder folder;
  folder.write("short.viv", "BIGF");
  folder.write("text.viv", "made-up notes, no archive");
  struct Case {
    std::string path;
    FailureNumber number;
    bool said;  // words of its own come with it
  };
  const Case cases[] = {
      {folder / "short.viv", kPastEndOfFile, false},
      {folder / "none.viv", kFileNotFound, true},
      {folder / "text.viv", kInvalidFileFormat, true},
  };
  for (const Case& c : cases) {
    Listing listing = list(c.path);
    // ASSERT rather than EXPECT: the lines below call failure(), which needs a failed status.
    ASSERT_FALSE(listing.status.ok()) << c.path;
    EXPECT_EQ(listing.status.failure().number, c.number);
    EXPECT_EQ(listing.status.failure().subject, c.path);
    EXPECT_EQ(listing.status.failure().systemMessage.empty(), !c.said);
    EXPECT_EQ(listing.out, "");
  }
}

}  // namespace
}  // namespace bale
