// What Folder promises on every host; each host's folder adds the cases only
// it can stage (links, folders renamed while held, another user).
#include "files/folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

// A folder "box" holding "sub/deeper". A file where a folder should be is
// refused by each host in its own words (Linux: files/linux/folder_test.cpp),
// so it is no part of the contract.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(scratch.path() / "box/sub/deeper"); }

  ScratchFolder scratch;
};

// Beneath a folder, a path resolves to a folder inside it or fails; one
// that climbs out is refused whatever it would reach.
TEST_F(FolderTest, OpensWhatLiesBeneathAndRefusesWhatLeadsOut) {
  struct Case {
    std::string relative;
    std::optional<FailureNumber> number;  // none: opened
  };
  const Case cases[] = {
      {"sub", {}},
      {"sub/deeper", {}},
      {"./sub//deeper/", {}},
      {"sub/../..", kPathFileAccess},
      {"missing", kPathNotFound},
      {"sub/missing/deeper", kPathNotFound},
  };
  const Folder box = scratch.open("box");
  const Folder sub = scratch.open("box/sub");
  const Folder deeper = scratch.open("box/sub/deeper");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    Result<Folder> opened = box.openBeneath(c.relative, "member");
    if (!c.number) {
      ASSERT_TRUE(opened.ok()) << failureReport(opened.failure());
      bool deep = c.relative.find("deeper") != std::string::npos;
      EXPECT_TRUE(opened->isSameFolderAs(deep ? deeper : sub));
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.failure().number, *c.number);
      EXPECT_EQ(opened.failure().subject, "member");
    }
  }
}

// The folder of a path is the one that holds its last component; a missing
// one on the way is a missing path.
TEST_F(FolderTest, TheFolderOfAPathHoldsItsLastComponent) {
  Result<Folder> folder = Folder::openFolderOf(scratch / "box/sub/x.viv");
  ASSERT_TRUE(folder.ok()) << failureReport(folder.failure());
  EXPECT_TRUE(folder->isSameFolderAs(scratch.open("box/sub")));
  EXPECT_FALSE(folder->isSameFolderAs(scratch.open("box")));

  Result<Folder> missing = Folder::openFolderOf(scratch / "nowhere/x.viv");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().number, kPathNotFound);
}

// Every name once, in its own spelling, folders too; enough of them that
// a listing takes more than one read of the system's.
TEST_F(FolderTest, ListsEachNameItHoldsOnce) {
  std::multiset<std::string> expected = {"sub", "CARP.TXT", "Dash.Fsh"};
  scratch.write("box/CARP.TXT", "p");
  scratch.write("box/Dash.Fsh", "f");
  for (int i = 0; i < 1500; ++i) {
    std::string name = "member-" + std::to_string(i) + "-with-a-longer-name.tga";
    scratch.write("box/" + name, "");
    expected.insert(name);
  }
  std::multiset<std::string> listed;
  Status done =
      scratch.open("box").forEachName([&](const std::string& name) { listed.insert(name); });
  ASSERT_TRUE(done.ok()) << failureReport(done.failure());
  EXPECT_EQ(listed, expected);
}

TEST_F(FolderTest, EnteringMakesTheFolderCurrent) {
  ASSERT_TRUE(scratch.open("box/sub").enter().ok());
  EXPECT_EQ(std::filesystem::current_path(), scratch.path() / "box/sub");
}

}  // namespace
}  // namespace bale
