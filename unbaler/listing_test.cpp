#include "unbaler/listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::entryBytes;
using testing::valueField;

struct Listing {
  int status;
  std::string out;
  std::string err;
};

Listing list(const std::string& path) {
  std::ostringstream out;
  std::ostringstream err;
  int status = listArchive(path, "unbaler", out, err);
  return {status, out.str(), err.str()};
}

TEST(Listing, PrintsOffsetSizeAndNameOfEachEntryAndWritesNothing) {
  testing::ScratchFolder folder;
  folder.write("car.viv", testing::twoMemberArchive());
  Listing listing = list(folder / "car.viv");
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out,
            "      49      100 carp.txt\n"
            "     149     2000 car.fce\n");
  EXPECT_EQ(listing.err, "");
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
}

TEST(Listing, WarnsWhereTheArchiveBreaksItsRulesButStillLists) {
  testing::ScratchFolder folder;
  std::string bytes =
      "BIGX" + valueField(999) + valueField(1) + valueField(16) + entryBytes(3, 2, "a.bin") + "zz";
  folder.write("odd.viv", bytes);
  Listing listing = list(folder / "odd.viv");
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out, "       3        2 a.bin\n");
  for (const char* expected : {"unbaler: warning: the magic is not \"BIGF\"", "total size 999",
                               "header size 16", "entry 1 begins inside the directory"}) {
    EXPECT_NE(listing.err.find(expected), std::string::npos) << expected;
  }
}

TEST(Listing, ReportsAFailureWithItsNumberAndFile) {
  testing::ScratchFolder folder;
  folder.write("short.viv", "BIGF");
  struct Case {
    std::string path;
    const char* report;
    bool systemSaid;  // the host's own words follow, in parentheses
  };
  const Case cases[] = {
      {folder / "short.viv", "Error # 62 : Input past end of file: ", false},
      {folder / "none.viv", "Error # 53 : File not found: ", true},
  };
  for (const Case& c : cases) {
    Listing listing = list(c.path);
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.out, "");
    std::string line = std::string("unbaler: ") + c.report + c.path;
    EXPECT_EQ(listing.err.substr(0, line.size()), line);
    std::string rest = listing.err.substr(std::min(line.size(), listing.err.size()));
    EXPECT_EQ(rest.rfind(" (", 0) == 0 && rest.size() > 4 && rest.substr(rest.size() - 2) == ")\n",
              c.systemSaid)
        << rest;
    if (!c.systemSaid) {
      EXPECT_EQ(rest, "\n");
    }
  }
}

}  // namespace
}  // namespace bale
