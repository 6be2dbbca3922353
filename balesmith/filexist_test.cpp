#include "balesmith/filexist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/child_process.h"
#include "testing/recording_platform.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using testing::RecordingPlatform;
using testing::ScratchFolder;

TEST(Filexist, APresentFileIsTrueAndAMissingOneFalseWithoutABox) {
  ScratchFolder folder;
  folder.write("car.fce", "x");
  folder.write("uk.tga", "");
  RecordingPlatform platform("");
  EXPECT_TRUE(filexist(platform, folder / "car.fce", "Balesmith"));
  EXPECT_TRUE(filexist(platform, folder / "uk.tga", "Balesmith"));
  EXPECT_FALSE(filexist(platform, folder / "dash.fce", "Balesmith"));
  EXPECT_TRUE(platform.boxes.empty());
}

TEST(Filexist, OtherFailuresShowOneBoxEachAndAnswerFalse) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "car.fce");
  ::mkfifo((folder / "cop.fce").c_str(), 0600);
  folder.write("plain", "x");
  struct Case {
    std::string path;
    const char* text;
  };
  const Case cases[] = {
      {folder / "car.fce", "Error # 75 : Path/File access error"},
      {folder / "cop.fce", "Error # 75 : Path/File access error"},
      {folder / "plain/car.fce", "Error # 76 : Path not found"},
      {folder / "nofolder/car.fce", "Error # 76 : Path not found"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform("");
    EXPECT_FALSE(filexist(platform, c.path, "Balesmith")) << c.path;
    ASSERT_EQ(platform.boxes.size(), 1u) << c.path;
    EXPECT_EQ(platform.boxes[0].text, c.text);
    EXPECT_EQ(platform.boxes[0].title, "Balesmith");
    EXPECT_EQ(platform.boxes[0].subject, c.path);
  }
}

// Root reads every file, so the refusal is checked as an ordinary user.
TEST(Filexist, AnUnreadableFileIsPermissionDenied) {
  ScratchFolder folder;
  folder.write("car.fce", "secret");
  ::chmod((folder / "car.fce").c_str(), 0000);
  ::chmod(folder.path().c_str(), 0755);
  int status = testing::asOrdinaryUser([&] {
    RecordingPlatform platform("");
    bool present = filexist(platform, folder / "car.fce", "Balesmith");
    bool boxed =
        platform.boxes.size() == 1 && platform.boxes[0].text == "Error # 70 : Permission denied";
    return !present && boxed ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace bale
