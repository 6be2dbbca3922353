/*
 * Runs the catalogue table, the prefix cut, the probe and the whole folder scan, mostly against
 * real files in scratch folders. The folder tests lay out their entries first, then open the
 * folder, call the code with a recording reporter, and compare the members returned with the boxes
 * and notes gathered. Most scans go through two helpers, which open the prefix as a folder and tie
 * the count of left-out members to the boxes shown. Cases built on pipes, links, permission bits
 * or names that differ only in letter case are compiled only off Windows.
 */
#include "balesmith/folder_scan.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include "testing/linux/child_process.h"
#endif

#include <filesystem>
#include <set>
#include <string>

#include "balesmith/balesmith_design.h"
#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using testing::RecordingReporter;
using testing::ScratchFolder;

// The title of the probe's boxes.
const std::string kSource = balesmithDesign().name;

TEST(Catalogue, NamesAreDistinctShortLowerCaseAndHold306Characters) {
  std::set<std::string_view> distinct(catalogue().begin(), catalogue().end());
  EXPECT_EQ(distinct.size(), catalogue().size());
  std::size_t characters = 0;
  for (std::string_view name : catalogue()) {
    EXPECT_GE(name.size(), 6u) << name;
    // The scan's length limit for a listed name rests on this bound: 3 bytes times 11 characters
    // is 33, and anything longer is skipped before it is compared.
    EXPECT_LE(name.size(), 11u) << name;
    // With lower case alone, names that are distinct here stay distinct once upper-cased, so each
    // keeps its own slot in the scan's lookup.
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789."), name.npos) << name;
    characters += name.size();
  }
  // An average of 9 characters over 34 names. The sum catches a changed length that still lies
  // between 6 and 11.
  EXPECT_EQ(characters, 306u);
}

// The cut is purely textual: "cars/red/../x" keeps its "../" unresolved, and a path that already
// ends in a separator comes back whole.
TEST(FolderPrefix, CutsAfterTheLastSeparatorAndKeepsIt) {
  struct Case {
    std::string path;
    std::string prefix;
  };
  const Case cases[] = {
      {"/cars/red/car.fce", "/cars/red/"},
      {"/cars/red/", "/cars/red/"},
      {"car.fce", ""},
      {"", ""},
      {"/car.fce", "/"},
      {"cars/red/../x", "cars/red/../"},
#ifdef _WIN32
      // Both separate folders here.
      {"D:\\cars\\red\\car.fce", "D:\\cars\\red\\"},
      {"D:\\cars\\", "D:\\cars\\"},
      {"/cars\\red/car.fce", "/cars\\red/"},
      {"/cars/red\\car.fce", "/cars/red\\"},
#else
      // The other separator is no separator here.
      {"D:\\cars\\red\\car.fce", ""},
      {"/cars\\red/car.fce", "/cars\\red/"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(folderPrefix(c.path), c.prefix) << c.path;
}

TEST(Filexist, APresentFileIsTrueAndAMissingOneFalseWithoutABox) {
  ScratchFolder folder;
  folder.write("car.fce", "x");
  // An empty file counts as present, since the probe asks only whether it opens.
  folder.write("uk.tga", "");
  RecordingReporter reporter;
  Folder open = folder.open();
  for (const char* name : {"car.fce", "uk.tga"}) {
    EXPECT_TRUE(filexist(reporter, open, name, folder / name, kSource)) << name;
  }
  EXPECT_FALSE(filexist(reporter, open, "dash.fce", folder / "dash.fce", kSource));
  EXPECT_TRUE(reporter.boxes.empty());
}

TEST(Filexist, OtherFailuresShowOneBoxEachAndAnswerFalse) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "car.fce");
  struct Case {
    std::string name;
    const char* text;
  };
  // Neither a folder in a file's place (75) nor a missing parent folder (76) gives the not-found
  // number, so both go to the box without the check for an entry of that name.
  std::vector<Case> cases = {
      {"car.fce", "Error # 75 : Path/File access error"},
      {"nofolder/car.fce", "Error # 76 : Path not found"},
  };
#ifndef _WIN32
  // A pipe named like a member must not hold the probe up.
  ::mkfifo((folder / "cop.fce").c_str(), 0600);
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a probe that
  // waited would hang the test.
  cases.push_back({"cop.fce", "Error # 75 : Path/File access error"});
  // A link that leads nowhere is there, unlike a name with no entry.
  std::filesystem::create_symlink(folder / "gone.tga", folder.path() / "dash00.tga");
  // A chain of two links: aus.tga leads to dash00.tga, which leads to gone.tga, never created.
  // Both fail with 53, the number a missing name gives too, so only the entry in the folder tells
  // them from an absent member.
  std::filesystem::create_symlink("dash00.tga", folder.path() / "aus.tga");
  cases.push_back({"dash00.tga", "Error # 53 : File not found"});
  cases.push_back({"aus.tga", "Error # 53 : File not found"});
#endif
  Folder open = folder.open();
  for (const Case& c : cases) {
    // A fresh reporter for each case, so that the count of one box covers this probe alone.
    RecordingReporter reporter;
    EXPECT_EQ(probeMember(reporter, open, c.name, folder / c.name, kSource), Presence::kUnreadable)
        << c.name;
    ASSERT_EQ(reporter.boxes.size(), 1u) << c.name;
    EXPECT_EQ(reporter.boxes[0].text, c.text);
    EXPECT_EQ(reporter.boxes[0].title, kSource);
    EXPECT_EQ(reporter.boxes[0].subject, folder / c.name);
  }
}

#ifndef _WIN32  // POSIX faults
// Root reads every file, so the refusal is checked as an ordinary user.
TEST(Filexist, AnUnreadableFileIsPermissionDenied) {
  // The file's mode 0000 refuses everyone but root, while the folder's 0755 lets other users
  // search it, so the refusal comes from the file itself.
  ScratchFolder folder;
  folder.write("car.fce", "secret");
  ::chmod((folder / "car.fce").c_str(), 0000);
  ::chmod(folder.path().c_str(), 0755);
  Folder open = folder.open();
  int status = testing::asOrdinaryUser([&] {
    RecordingReporter reporter;
    bool present = filexist(reporter, open, "car.fce", folder / "car.fce", kSource);
    bool boxed =
        reporter.boxes.size() == 1 && reporter.boxes[0].text == "Error # 70 : Permission denied";
    return !present && boxed ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}
#endif  // _WIN32

// The folder as the chosen path's prefix names it, ended by this host's
// separator.
std::string prefixOf(const ScratchFolder& folder) {
  // The scan joins prefix and name with nothing between them, so the separator has to be there
  // already.
  return folder.path().string() + kFolderSeparators[0];
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// caller gets an empty scan.
FolderScan scanWithCount(const std::string& prefix, RecordingReporter& reporter) {
  Result<Folder> folder = Folder::open(prefix);
  EXPECT_TRUE(folder.ok());
  if (!folder.ok()) return {};
  Result<FolderScan> scan = scanFolder(reporter, folder.value(), prefix, kSource);
  EXPECT_TRUE(scan.ok());
  return scan.ok() ? scan.value() : FolderScan{};
}

std::vector<FoundMember> scan(const std::string& prefix, RecordingReporter& reporter) {
  FolderScan result = scanWithCount(prefix, reporter);
  // Each unreadable member adds one to the count and shows one box, so the two agree only if the
  // reporter comes in with no boxes.
  EXPECT_EQ(result.leftOut, static_cast<int>(reporter.boxes.size()));
  return result.found;
}

TEST(FolderScan, FindsAllThirtyFourInCatalogueOrder) {
  ScratchFolder folder;
  for (int k = 1; k <= kCatalogueSize; ++k) {
    // Member k holds k bytes, so its size alone shows which slot a result came from.
    folder.write(std::string(catalogue()[k - 1]), std::string(k, 'x'));
  }
  RecordingReporter reporter;
  std::vector<FoundMember> found = scan(prefixOf(folder), reporter);
  ASSERT_EQ(found.size(), 34u);
  for (int k = 1; k <= kCatalogueSize; ++k) {
    EXPECT_EQ(found[k - 1].catalogueIndex, k);
    EXPECT_EQ(found[k - 1].size, static_cast<std::uint64_t>(k));
    EXPECT_EQ(found[k - 1].path, folder / std::string(catalogue()[k - 1]));
  }
}

TEST(FolderScan, RecordsOnlyWhatIsPresentAndIgnoresOtherFiles) {
  ScratchFolder folder;
  // Written in the reverse of catalogue order: car.fce (slot 6) must still come before dash.fce
  // (slot 14).
  folder.write("dash.fce", "dash");
  folder.write("car.fce", "");
  folder.write("picked.txt", "not a member");
  // Begins with the catalogue name carp.txt, but only whole names match.
  folder.write("carp.txt.bak", "not a member either");
  RecordingReporter reporter;
  std::vector<FoundMember> found = scan(prefixOf(folder), reporter);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].catalogueIndex, 6);
  EXPECT_EQ(found[0].size, 0u);
  EXPECT_EQ(found[1].catalogueIndex, 14);
  EXPECT_EQ(found[1].size, 4u);
  EXPECT_TRUE(reporter.boxes.empty());
}

#ifndef _WIN32  // a folder that tells letter case apart
// A catalogue name is found in any letter case, as the system the archives
// come from finds it: a file of the catalogue's own spelling wins, else the
// one file that differs from it only in letter case is taken, and several
// such end the scan. Notes say which file was taken, and which left out.
TEST(FolderScan, FindsACatalogueNameInAnyLetterCase) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // each holds its own name
    std::string packedFrom;          // the file taken for carp.txt; empty: none
    std::vector<std::string> notes;
    std::string failure;  // the scan ends with it
  };
  const std::string p = "@/";  // stands for the folder's prefix
  // In the last case CARP.TXT is named first because the spellings are sorted by byte, "A" before
  // "a", whatever order the folder lists them in.
  const Case cases[] = {
      {"upper case alone", {"CARP.TXT"}, "CARP.TXT", {p + "CARP.TXT is taken as carp.txt"}, ""},
      {"mixed case alone", {"Carp.Txt"}, "Carp.Txt", {p + "Carp.Txt is taken as carp.txt"}, ""},
      {"the catalogue's spelling beside another",
       {"carp.txt", "CARP.TXT"},
       "carp.txt",
       {"CARP.TXT left out: carp.txt is named as the catalogue names it"},
       ""},
      {"two other spellings",
       {"CARP.TXT", "Carp.txt"},
       "",
       {},
       "Error # 75 : Path/File access error: @/carp.txt (CARP.TXT and Carp.txt differ from it "
       "only in letter case; name the one to pack carp.txt)"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const std::string& file : c.files) folder.write(file, file);
    std::string prefix = prefixOf(folder);
    // Replaces until no "@/" is left, so the prefix put in must not contain "@/" itself.
    auto shown = [&](std::string text) {
      for (std::size_t at; (at = text.find("@/")) != std::string::npos;)
        text.replace(at, 2, prefix);
      return text;
    };
    Result<Folder> opened = Folder::open(prefix);
    ASSERT_TRUE(opened.ok());
    RecordingReporter reporter;
    // Called directly, as the helpers expect every scan to succeed.
    Result<FolderScan> result = scanFolder(reporter, opened.value(), prefix, kSource);
    if (!c.failure.empty()) {
      ASSERT_FALSE(result.ok()) << c.what;
      EXPECT_EQ(failureReport(result.failure()), shown(c.failure)) << c.what;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.what << ": " << failureReport(result.failure());
    ASSERT_EQ(result->found.size(), 1u) << c.what;
    const FoundMember& member = result->found.front();
    EXPECT_EQ(member.catalogueIndex, 1) << c.what;
    EXPECT_EQ(member.fileName, c.packedFrom) << c.what;
    EXPECT_EQ(member.path, prefix + c.packedFrom) << c.what;
    // Each file holds its own name, 8 bytes in any spelling, so it is the name and path above that
    // show which one was taken.
    EXPECT_EQ(member.size, c.packedFrom.size()) << c.what;
    std::vector<std::string> notes;
    notes.reserve(c.notes.size());
    for (const std::string& note : c.notes) notes.push_back(shown(note));
    // Compares the whole list, so a note too many fails as well.
    EXPECT_EQ(reporter.notes, notes) << c.what;
    EXPECT_TRUE(reporter.boxes.empty()) << c.what;
  }
}
#endif

TEST(FolderScan, AnEmptyPrefixLooksInTheCurrentFolder) {
  ScratchFolder folder;
  folder.write("uk.tga", "uk");
  std::filesystem::current_path(folder.path());
  RecordingReporter reporter;
  std::vector<FoundMember> found = scan("", reporter);
  ASSERT_EQ(found.size(), 1u);
  // With an empty prefix the path is the bare file name.
  EXPECT_EQ(found[0].path, "uk.tga");
}

TEST(FolderScan, EveryFailingProbeGivesABoxInCatalogueOrderAndTheScanGoesOn) {
  ScratchFolder folder;
  for (std::string_view name : catalogue()) {
    // A folder in place of each file makes 33 of the 34 probes fail.
    if (name != "cop.fce") std::filesystem::create_directory(folder.path() / name);
  }
  folder.write("cop.fce", "cop");
  RecordingReporter reporter;
  std::vector<FoundMember> found = scan(prefixOf(folder), reporter);
  ASSERT_EQ(found.size(), 1u);
  // Slot 23 lies among the failures, so the scan has to go on past a box to reach it, and past the
  // found file to show the last 11.
  EXPECT_EQ(found[0].catalogueIndex, 23);
  ASSERT_EQ(reporter.boxes.size(), 33u);
  for (const auto& box : reporter.boxes) {
    EXPECT_EQ(box.text, "Error # 75 : Path/File access error");
    EXPECT_EQ(box.title, kSource);
  }
}

TEST(FolderScan, NothingPresentGivesNothingAndNoBox) {
  ScratchFolder folder;
  RecordingReporter reporter;
  EXPECT_TRUE(scan(prefixOf(folder), reporter).empty());
  EXPECT_TRUE(reporter.boxes.empty());
}

}  // namespace
}  // namespace bale
