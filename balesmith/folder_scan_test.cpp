#include "balesmith/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "balesmith/catalogue.h"
#include "files/folder_part.h"
#include "testing/recording_platform.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using testing::RecordingPlatform;
using testing::ScratchFolder;

// The folder as the chosen path's prefix names it, ended by this host's
// separator.
std::string prefixOf(const ScratchFolder& folder) {
  return folder.path().string() + kFolderSeparators[0];
}

FolderScan scanWithCount(const std::string& prefix, RecordingPlatform& platform) {
  Result<Folder> folder = Folder::open(prefix);
  EXPECT_TRUE(folder.ok());
  if (!folder.ok()) return {};
  Result<FolderScan> scan = scanFolder(platform, folder.value(), prefix, "Balesmith");
  EXPECT_TRUE(scan.ok());
  return scan.ok() ? scan.value() : FolderScan{};
}

std::vector<FoundMember> scan(const std::string& prefix, RecordingPlatform& platform) {
  FolderScan result = scanWithCount(prefix, platform);
  EXPECT_EQ(result.leftOut, static_cast<int>(platform.boxes.size()));
  return result.found;
}

TEST(FolderScan, FindsAllThirtyFourInCatalogueOrder) {
  ScratchFolder folder;
  for (int k = 1; k <= kCatalogueSize; ++k) {
    folder.write(std::string(catalogue()[k - 1]), std::string(k, 'x'));
  }
  RecordingPlatform platform("");
  std::vector<FoundMember> found = scan(prefixOf(folder), platform);
  ASSERT_EQ(found.size(), 34u);
  for (int k = 1; k <= kCatalogueSize; ++k) {
    EXPECT_EQ(found[k - 1].catalogueIndex, k);
    EXPECT_EQ(found[k - 1].size, static_cast<std::uint64_t>(k));
    EXPECT_EQ(found[k - 1].path, folder / std::string(catalogue()[k - 1]));
  }
}

TEST(FolderScan, RecordsOnlyWhatIsPresentAndIgnoresOtherFiles) {
  ScratchFolder folder;
  folder.write("dash.fce", "dash");
  folder.write("car.fce", "");
  folder.write("picked.txt", "not a member");
#ifndef _WIN32
  // Whether the case of a name counts is the file system's matter; here it does.
  folder.write("CARP.TXT", "wrong case");
#endif
  RecordingPlatform platform("");
  std::vector<FoundMember> found = scan(prefixOf(folder), platform);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].catalogueIndex, 6);
  EXPECT_EQ(found[0].size, 0u);
  EXPECT_EQ(found[1].catalogueIndex, 14);
  EXPECT_EQ(found[1].size, 4u);
  EXPECT_TRUE(platform.boxes.empty());
}

TEST(FolderScan, AnEmptyPrefixLooksInTheCurrentFolder) {
  ScratchFolder folder;
  folder.write("uk.tga", "uk");
  std::filesystem::current_path(folder.path());
  RecordingPlatform platform("");
  std::vector<FoundMember> found = scan("", platform);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, "uk.tga");
}

TEST(FolderScan, EveryFailingProbeGivesABoxInCatalogueOrderAndTheScanGoesOn) {
  ScratchFolder folder;
  for (std::string_view name : catalogue()) {
    if (name != "cop.fce") std::filesystem::create_directory(folder.path() / name);
  }
  folder.write("cop.fce", "cop");
  RecordingPlatform platform("");
  std::vector<FoundMember> found = scan(prefixOf(folder), platform);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].catalogueIndex, 23);
  ASSERT_EQ(platform.boxes.size(), 33u);
  for (const auto& box : platform.boxes) {
    EXPECT_EQ(box.text, "Error # 75 : Path/File access error");
    EXPECT_EQ(box.title, "Balesmith");
  }
}

TEST(FolderScan, NothingPresentGivesNothingAndNoBox) {
  ScratchFolder folder;
  RecordingPlatform platform("");
  EXPECT_TRUE(scan(prefixOf(folder), platform).empty());
  EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
}  // namespace bale
