#include "archive/archive_check.h"

#include <gtest/gtest.h>

namespace bale {
namespace {

ArchiveDirectory wellFormed() {
  ArchiveDirectory directory;
  directory.header = {kMagic, 2149, 2, 49};
  directory.entries = {{49, 100, "carp.txt"}, {149, 2000, "car.fce"}};
  directory.directoryEnd = 49;
  return directory;
}

TEST(ArchiveCheck, AWellFormedArchiveHasNoWarnings) {
  EXPECT_TRUE(archiveWarnings(wellFormed(), 2149).empty());
}

TEST(ArchiveCheck, NamesEachBrokenRule) {
  struct Case {
    const char* what;
    void (*breakIt)(ArchiveDirectory&);
    std::uint64_t fileSize;
    const char* expected;
  };
  const Case cases[] = {
      {"magic",
       [](ArchiveDirectory& d) {
         d.header.magic = {'B', 'I', 'G', '4'};
       },
       2149, "magic"},
      {"total size", [](ArchiveDirectory&) {}, 3000, "total size 2149"},
      {"header size", [](ArchiveDirectory& d) { d.header.headerSize = 50; }, 2149,
       "header size 50"},
      {"gap", [](ArchiveDirectory& d) { d.entries[1].dataOffset = 150; }, 2150,
       "\"car.fce\" begins at 150"},
      {"past the end", [](ArchiveDirectory&) {}, 2000, "\"car.fce\" runs past the end"},
      {"into the directory", [](ArchiveDirectory& d) { d.entries[0].dataOffset = 10; }, 2149,
       "\"carp.txt\" begins inside the directory"},
  };
  for (const Case& c : cases) {
    ArchiveDirectory directory = wellFormed();
    c.breakIt(directory);
    std::vector<std::string> warnings = archiveWarnings(directory, c.fileSize);
    bool found = false;
    for (const std::string& warning : warnings) {
      found = found || warning.find(c.expected) != std::string::npos;
    }
    EXPECT_TRUE(found) << c.what;
  }
}

}  // namespace
}  // namespace bale
