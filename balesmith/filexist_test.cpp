/*
 * Drives the probe against real entries in a scratch folder, with a recording platform that keeps
 * the boxes for inspection. Present and absent names must stay silent, while each other failure
 * must give exactly one box. The cases that need POSIX calls are left out on Windows.
 */
#include "balesmith/filexist.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include "testing/linux/child_process.h"
#endif

#include <filesystem>

#include "testing/recording_platform.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using testing::RecordingPlatform;
using testing::ScratchFolder;

TEST(Filexist, APresentFileIsTrueAndAMissingOneFalseWithoutABox) {
  ScratchFolder folder;
  folder.write("car.fce", "x");
  // An empty file counts as present: the probe opens and closes it without reading a byte.
  folder.write("uk.tga", "");
  RecordingPlatform platform("");
  Folder open = folder.open();
  for (const char* name : {"car.fce", "uk.tga"}) {
    EXPECT_TRUE(filexist(platform, open, name, folder / name, "Balesmith")) << name;
  }
  EXPECT_FALSE(filexist(platform, open, "dash.fce", folder / "dash.fce", "Balesmith"));
  EXPECT_TRUE(platform.boxes.empty());
}

TEST(Filexist, OtherFailuresShowOneBoxEachAndAnswerFalse) {
  ScratchFolder folder;
  // A folder under a member's name is an entry but no regular file, so it must give a box and not
  // pass as absent.
  std::filesystem::create_directory(folder.path() / "car.fce");
  struct Case {
    std::string name;
    const char* text;
  };
  std::vector<Case> cases = {
      {"car.fce", "Error # 75 : Path/File access error"},
      {"nofolder/car.fce", "Error # 76 : Path not found"},
  };
#ifndef _WIN32
  // A pipe named like a member must not hold the probe up.
  ::mkfifo((folder / "cop.fce").c_str(), 0600);
  cases.push_back({"cop.fce", "Error # 75 : Path/File access error"});
  // A link that leads nowhere is there, unlike a name with no entry.
  std::filesystem::create_symlink(folder / "gone.tga", folder.path() / "dash00.tga");
  // A chain of links: aus.tga leads to dash00.tga, which leads to the missing gone.tga. Opening
  // either fails as not found, yet each name has an entry of its own, so the probe answers
  // unreadable.
  std::filesystem::create_symlink("dash00.tga", folder.path() / "aus.tga");
  cases.push_back({"dash00.tga", "Error # 53 : File not found"});
  cases.push_back({"aus.tga", "Error # 53 : File not found"});
#endif
  Folder open = folder.open();
  for (const Case& c : cases) {
    // A fresh platform for each case, so that the count of one box belongs to that case alone.
    RecordingPlatform platform("");
    EXPECT_EQ(probeMember(platform, open, c.name, folder / c.name, "Balesmith"),
              Presence::kUnreadable)
        << c.name;
    ASSERT_EQ(platform.boxes.size(), 1u) << c.name;
    EXPECT_EQ(platform.boxes[0].text, c.text);
    EXPECT_EQ(platform.boxes[0].title, "Balesmith");
    EXPECT_EQ(platform.boxes[0].subject, folder / c.name);
  }
}

#ifndef _WIN32  // POSIX faults
// Root reads every file, so the refusal is checked as an ordinary user.
TEST(Filexist, AnUnreadableFileIsPermissionDenied) {
  ScratchFolder folder;
  folder.write("car.fce", "secret");
  ::chmod((folder / "car.fce").c_str(), 0000);
  ::chmod(folder.path().c_str(), 0755);
  Folder open = folder.open();
  int status = testing::asOrdinaryUser([&] {
    RecordingPlatform platform("");
    bool present = filexist(platform, open, "car.fce", folder / "car.fce", "Balesmith");
    bool boxed =
        platform.boxes.size() == 1 && platform.boxes[0].text == "Error # 70 : Permission denied";
    // 0 only when the probe answered false and showed exactly one box with the expected text.
    return !present && boxed ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
