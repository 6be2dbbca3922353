#include "balesmith/archive_assembly.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include "testing/linux/child_process.h"
#endif

#include <filesystem>
#include <fstream>
#include <optional>

#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::patternBytes;
using testing::RecordingReporter;
using testing::ScratchFolder;

[[maybe_unused]] void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

int slotOf(std::string_view name) {
  for (int k = 1; k <= kCatalogueSize; ++k) {
    if (catalogue()[k - 1] == name) return k;
  }
  return 0;
}

// Member files in a folder of their own, where the archive goes too.
class ArchiveAssembly : public ::testing::Test {
 protected:
  // Found as the scan finds it: opened and sized, and held.
  FoundMember member(const std::string& name, const std::string& bytes,
                     const std::string& shown = {}) {
    folder.write(name, bytes);
    std::string path = shown.empty() ? folder / name : shown;
    Result<File> file = open.openFile(name, path);
    EXPECT_TRUE(file.ok());
    FileStamp stamp = file->stamp().value();
    return {path,
            stamp.size,
            static_cast<std::int16_t>(slotOf(name)),
            std::make_shared<File>(std::move(file.value())),
            stamp,
            name};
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
  ASSERT_TRUE(assemble({member("uk.tga", "abc", "/as/shown/UK.TGA")}).ok());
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

#ifndef _WIN32  // Windows lets no one write, rename or remove a file held for reading
// Between the scan and the copy: an editor that saves by a new file renamed
// over the old one, or a removal, leaves the file the scan holds whole; a
// write into that file itself gives bytes that are neither its old ones nor
// its new ones, and ends the run with the old archive kept.
TEST_F(ArchiveAssembly, AMemberChangedAfterTheScanIsPackedWholeOrEndsTheRun) {
  struct Case {
    const char* what;
    void (*change)(const ScratchFolder&);
    std::optional<FailureNumber> number;  // none: the scanned bytes are packed
  };
  const Case cases[] = {
      {"saved by a rename over it",
       [](const ScratchFolder& f) {
         f.write("dash.fce.new", "1234567890 longer");
         std::filesystem::rename(f / "dash.fce.new", f / "dash.fce");
       },
       {}},
      {"removed", [](const ScratchFolder& f) { std::filesystem::remove(f / "dash.fce"); }, {}},
      {"grown in place", [](const ScratchFolder& f) { appendTo(f / "dash.fce", "67"); },
       kPathFileAccess},
      {"shrunk in place", [](const ScratchFolder& f) { f.write("dash.fce", "12"); },
       kPastEndOfFile},
      // The time is set too, as a clock that has not moved on since the
      // scan could leave it as it was.
      {"rewritten in place",
       [](const ScratchFolder& f) {
         f.write("dash.fce", "abcde");
         std::filesystem::last_write_time(f / "dash.fce", std::filesystem::file_time_type{});
       },
       kPathFileAccess},
  };
  for (const Case& c : cases) {
    folder.write("car.viv", "old archive");
    std::vector<FoundMember> found = {member("car.fce", "abc"), member("dash.fce", "12345")};
    c.change(folder);
    Status status = assemble(found);
    if (!c.number) {
      ASSERT_TRUE(status.ok()) << c.what << ": " << failureReport(status.failure());
      EXPECT_EQ(folder.read("car.viv"),
                testing::archiveBytes({{"car.fce", "abc"}, {"dash.fce", "12345"}}))
          << c.what;
      continue;
    }
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.failure().number, *c.number) << c.what;
    EXPECT_EQ(status.failure().subject, folder / "dash.fce") << c.what;
    EXPECT_EQ(folder.read("car.viv"), "old archive") << c.what;
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.fce", "car.viv", "dash.fce"}))
        << c.what << ": a temporary stayed";
  }
}
#endif  // _WIN32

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

#endif  // _WIN32

}  // namespace
}  // namespace bale
