#include "balesmith/archive_assembly.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include "testing/linux/child_process.h"
#endif

#include <filesystem>

#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::patternBytes;
using testing::RecordingReporter;
using testing::ScratchFolder;

int slotOf(std::string_view name) {
  for (int k = 1; k <= kCatalogueSize; ++k) {
    if (catalogue()[k - 1] == name) return k;
  }
  return 0;
}

// Member files in a folder of their own, where the archive goes too.
class ArchiveAssembly : public ::testing::Test {
 protected:
  FoundMember member(const std::string& name, const std::string& bytes) {
    folder.write(name, bytes);
    return {folder / name, bytes.size(), static_cast<std::int16_t>(slotOf(name))};
  }

  Status assemble(const std::vector<FoundMember>& found) {
    return assembleArchive(reporter, open, found);
  }

  ScratchFolder folder;
  Folder open = folder.open();
  RecordingReporter reporter;
};

TEST_F(ArchiveAssembly, WritesTwoMembersByteForByte) {
  Status status = assemble(
      {member("carp.txt", patternBytes(100, 1)), member("car.fce", patternBytes(2000, 2))});
  ASSERT_TRUE(status.ok()) << failureReport(status.failure());
  EXPECT_EQ(folder.read("car.viv"), testing::twoMemberArchive());
}

TEST_F(ArchiveAssembly, ASingleMemberFollowsTheDirectoryDirectly) {
  std::string data = patternBytes(2000, 3);
  ASSERT_TRUE(assemble({member("car.fce", data)}).ok());
  EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"car.fce", data}}));
  EXPECT_EQ(folder.read("car.viv").size(), 2032u);
}

TEST_F(ArchiveAssembly, AllThirtyFourGiveHeaderSize628InCatalogueOrder) {
  std::vector<FoundMember> found;
  std::vector<testing::TestMember> expected;
  for (int k = 1; k <= kCatalogueSize; ++k) {
    std::string name(catalogue()[k - 1]);
    std::string data = patternBytes(k * 13 % 40, k);  // some of 0 bytes
    found.push_back(member(name, data));
    expected.push_back({name, data});
  }
  ASSERT_TRUE(assemble(found).ok());
  std::string archive = folder.read("car.viv");
  EXPECT_EQ(archive, testing::archiveBytes(expected));
  EXPECT_EQ(archive.substr(12, 4), testing::valueField(628));
  EXPECT_EQ(reporter.pumps, 34);
}

TEST_F(ArchiveAssembly, TakesTheCatalogueNameNeverThePath) {
  folder.write("uk.tga", "abc");
  FoundMember odd{"/as/shown/UK.TGA", 3, static_cast<std::int16_t>(slotOf("uk.tga"))};
  ASSERT_TRUE(assemble({odd}).ok());
  EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"uk.tga", "abc"}}));
}

TEST_F(ArchiveAssembly, ReplacesALongerArchiveExactly) {
  folder.write("car.viv", std::string(50'000, 'o'));
  ASSERT_TRUE(assemble({member("uk.tga", "u")}).ok());
  EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"uk.tga", "u"}}));
}

TEST_F(ArchiveAssembly, WritesAnArchiveOfExactlyTheLimit) {
  // 16 header bytes and a 16-byte entry for "car.fce".
  std::string data = patternBytes(16'777'215 - 32, 4);
  ASSERT_TRUE(assemble({member("car.fce", data)}).ok());
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "car.viv"), 16'777'215u);
}

TEST_F(ArchiveAssembly, OneByteOverTheLimitFailsBeforeTheArchiveIsTouched) {
  folder.write("car.viv", "old archive");
  FoundMember big = member("car.fce", "");
  big.size = 16'777'215 - 32 + 1;
  FoundMember huge = member("uk.tga", "");
  huge.size = (1ull << 32) + 10;  // past 32 bits, must not wrap into range
  for (const FoundMember& tooBig : {big, huge}) {
    Status status = assemble({tooBig});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().number, kInvalidArgument);
    EXPECT_EQ(folder.read("car.viv"), "old archive");
  }
}

TEST_F(ArchiveAssembly, AMemberThatGrewGivesItsFirstSizeBytes) {
  FoundMember grown = member("car.fce", "12345");
  folder.write("car.fce", "1234567890");
  ASSERT_TRUE(assemble({grown}).ok());
  EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"car.fce", "12345"}}));
}

TEST_F(ArchiveAssembly, AMemberThatShrankOrVanishedKeepsTheOldArchive) {
  struct Case {
    const char* what;
    void (*change)(ScratchFolder&);
    FailureNumber number;
  };
  const Case cases[] = {
      {"shrank", [](ScratchFolder& f) { f.write("dash.fce", "12"); }, kPastEndOfFile},
      {"vanished", [](ScratchFolder& f) { std::filesystem::remove(f / "dash.fce"); },
       kFileNotFound},
  };
  for (const Case& c : cases) {
    folder.write("car.viv", "old archive");
    std::vector<FoundMember> found = {member("car.fce", "abc"), member("dash.fce", "12345")};
    c.change(folder);
    Status status = assemble(found);
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.failure().number, c.number) << c.what;
    EXPECT_EQ(status.failure().subject, folder / "dash.fce") << c.what;
    EXPECT_EQ(folder.read("car.viv"), "old archive") << c.what;
    EXPECT_EQ(folder.list().size(), c.number == kFileNotFound ? 2u : 3u) << "a temporary stayed";
  }
}

TEST_F(ArchiveAssembly, AFolderNamedLikeTheArchiveIsPathFileAccess) {
  std::filesystem::create_directory(folder.path() / "car.viv");
  Status status = assemble({member("car.fce", "abc")});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPathFileAccess);
}

#ifndef _WIN32  // POSIX faults
TEST_F(ArchiveAssembly, DiskFullKeepsTheOldArchiveAndLeavesNoTemporary) {
  folder.write("car.viv", "old archive");
  std::vector<FoundMember> found = {member("car.fce", patternBytes(300'000, 5))};
  int status = testing::withFileSizeLimit(100'000, [&] {
    Status result = assemble(found);
    return result.ok() ? 0 : numberValue(result.failure().number);
  });
  EXPECT_EQ(status, numberValue(kDiskFull));
  EXPECT_EQ(folder.read("car.viv"), "old archive");
  EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.fce", "car.viv"}));
}

// Found readable, then locked before its turn: the run ends there, the old
// archive intact. Root reads everything, so an ordinary user runs it.
TEST_F(ArchiveAssembly, AMemberThatBecameUnreadableIsPermissionDenied) {
  ::chmod(folder.path().c_str(), 0777);
  folder.write("car.viv", "old archive");
  ::chmod((folder / "car.viv").c_str(), 0666);
  std::vector<FoundMember> found = {member("car.fce", "abc"), member("dash.fce", "d")};
  ::chmod((folder / "dash.fce").c_str(), 0000);
  int status = testing::asOrdinaryUser([&] {
    Status result = assemble(found);
    return result.ok() ? 0 : numberValue(result.failure().number);
  });
  EXPECT_EQ(status, numberValue(kPermissionDenied));
  EXPECT_EQ(folder.read("car.viv"), "old archive");
  EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.fce", "car.viv", "dash.fce"}));
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
