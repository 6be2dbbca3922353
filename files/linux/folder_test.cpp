// Folder on Linux: links inside and out, the walk for kernels without
// openat2, a folder renamed while held, another user, the user's own links
// walked again; the contract itself is files/folder_test.cpp.
#include "files/folder.h"
#include "files/linux/beneath_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

using Resolver = Result<Folder> (*)(const Folder&, const std::string&, const std::string&);

Result<Folder> byKernel(const Folder& folder, const std::string& relative,
                        const std::string& subject) {
  return folder.openBeneath(relative, subject);
}

// A folder "box" holding "sub/deeper", a file, and links that stay inside
// or lead out; "outside" lies beside it.
class BeneathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch.path() / "box/sub/deeper");
    std::filesystem::create_directory(scratch.path() / "outside");
    scratch.write("box/file.txt", "x");
    std::filesystem::create_directory_symlink("sub", scratch.path() / "box/inward");
    std::filesystem::create_directory_symlink("../outside", scratch.path() / "box/outward");
    std::filesystem::create_directory_symlink(scratch / "box/sub", scratch.path() / "box/absolute");
    std::filesystem::create_directory_symlink("sub/../..", scratch.path() / "box/climbing");
  }

  ScratchFolder scratch;
};

TEST_F(BeneathTest, ResolvesInsideAndRefusesWhatLeadsOut) {
  struct Case {
    std::string relative;
    std::optional<FailureNumber> byKernel;  // none: opened
    std::optional<FailureNumber> byWalk;    // the walk refuses every link
  };
  const Case cases[] = {
      {"sub", {}, {}},
      {"sub/deeper", {}, {}},
      {"./sub//deeper/", {}, {}},
      {"inward", {}, kPathFileAccess},
      {"inward/deeper", {}, kPathFileAccess},
      {"outward", kPathFileAccess, kPathFileAccess},
      {"absolute", kPathFileAccess, kPathFileAccess},
      {"climbing", kPathFileAccess, kPathFileAccess},
      {"sub/../..", kPathFileAccess, kPathFileAccess},
      {"missing", kPathNotFound, kPathNotFound},
      {"sub/missing/deeper", kPathNotFound, kPathNotFound},
      {"file.txt", kPathNotFound, kPathNotFound},
  };
  Folder box = scratch.open("box");
  const Folder sub = scratch.open("box/sub");
  for (const Case& c : cases) {
    for (auto [resolver, expected] :
         {std::pair<Resolver, std::optional<FailureNumber>>{&byKernel, c.byKernel},
          {&openBeneathByWalk, c.byWalk}}) {
      SCOPED_TRACE(c.relative + (resolver == &byKernel ? " by the kernel" : " by the walk"));
      Result<Folder> opened = resolver(box, c.relative, "member");
      if (!expected) {
        ASSERT_TRUE(opened.ok()) << failureReport(opened.failure());
        EXPECT_TRUE(c.relative.find("deeper") != std::string::npos || opened->isSameFolderAs(sub));
      } else {
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.failure().number, *expected);
        EXPECT_EQ(opened.failure().subject, "member");
      }
    }
  }
}

// The folder of a path is the one the kernel reaches through its links,
// never a lexical tidy-up of the spelling.
TEST_F(BeneathTest, TheFolderOfAPathIsWhereTheKernelGoes) {
  std::filesystem::create_directory_symlink(scratch / "box/sub/deeper",
                                            scratch.path() / "deep-link");
  const Folder sub = scratch.open("box/sub");
  Result<Folder> folder = Folder::openFolderOf(scratch / "deep-link/../x.viv");
  ASSERT_TRUE(folder.ok()) << failureReport(folder.failure());
  EXPECT_TRUE(folder->isSameFolderAs(sub));
}

// The folder is entered by its handle: renaming it afterwards, or putting
// something else under its old name, changes nothing for the run.
TEST_F(BeneathTest, EnteringTakesTheFolderHeldNotItsName) {
  Folder sub = scratch.open("box/sub");
  std::filesystem::rename(scratch / "box/sub", scratch / "box/moved");
  std::filesystem::create_directory(scratch.path() / "box/sub");
  ASSERT_TRUE(sub.enter().ok());
  EXPECT_EQ(std::filesystem::current_path(), scratch.path() / "box/moved");
}

// A folder the user may look up but not enter: entering fails as a value.
TEST_F(BeneathTest, AFolderThatCannotBeEnteredIsAFailure) {
  std::filesystem::create_directory(scratch.path() / "shut");
  ::chmod((scratch / "shut").c_str(), 0600);
  ::chmod(scratch.path().c_str(), 0755);
  int number = testing::asOrdinaryUser([&] {
    Result<Folder> shut = Folder::open(scratch / "shut");
    if (!shut.ok()) return 100 + numberValue(shut.failure().number);
    Status entered = shut->enter();
    return entered.ok() ? 0 : numberValue(entered.failure().number);
  });
  EXPECT_EQ(number, numberValue(kPermissionDenied));
}

// Where a link lies in the way, the way is walked again by hand to tell who
// placed each link: the user's own links of every shape must still lead
// where the kernel leads them.
TEST_F(BeneathTest, OpensTheUsersOwnLinksOfEveryShape) {
  scratch.write("outside/file.txt", "outside");
  std::filesystem::create_directory_symlink("outside", scratch.path() / "across");
  struct Link {
    const char* name;
    std::string target;
    const char* bytes;
  };
  const Link links[] = {
      {"relative", "file.txt", "x"},
      {"down", "sub/../file.txt", "x"},
      {"up", "../outside/file.txt", "outside"},
      {"dots", ".//./sub/..//file.txt", "x"},
      {"chain", "relative", "x"},
      {"through", "../across/file.txt", "outside"},
      {"rooted", scratch / "box/up", "outside"},
  };
  for (const Link& link : links) {
    std::filesystem::create_symlink(link.target, scratch.path() / "box" / link.name);
  }
  Folder box = scratch.open("box");
  for (const Link& link : links) {
    Result<File> file = box.openFile(link.name, link.name);
    ASSERT_TRUE(file.ok()) << link.name << ": " << failureReport(file.failure());
    std::string bytes(16, '\0');
    bytes.resize(file->readAt(0, {reinterpret_cast<std::uint8_t*>(bytes.data()), 16}).value());
    EXPECT_EQ(bytes, link.bytes) << link.name;
  }
}

}  // namespace
}  // namespace bale
