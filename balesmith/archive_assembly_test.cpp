#include "balesmith/archive_assembly.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "testing/linux/child_process.h"
#endif

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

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
    return scanned(name, shown);
  }

  // A file already there, found.
  FoundMember scanned(const std::string& name, const std::string& shown = {}) {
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
// Sleeps into a second of the clock that has more than half of it left, so
// that what follows soon after falls within it.
void waitForAFreshSecond() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  auto intoIt = now - duration_cast<seconds>(now);
  if (intoIt > milliseconds(400)) std::this_thread::sleep_for(seconds(1) - intoIt);
}

// Between the scan and the copy: an editor that saves by a new file renamed
// over the old one, or a removal, leaves the file the scan holds whole; a
// write into that file itself gives bytes that are neither its old ones nor
// its new ones, and ends the run with the old archive kept.
TEST_F(ArchiveAssembly, AMemberChangedAfterTheScanIsPackedWholeOrEndsTheRun) {
  struct Case {
    const char* what;
    void (*change)(const ScratchFolder&);
    std::optional<FailureNumber> number;  // none: the scanned bytes are packed
    bool withinASecond = false;           // of the scan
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
      // Only its change time tells, by 50 ms, within the second of the scan.
      {"rewritten in place with its time put back, 50 ms after the scan",
       [](const ScratchFolder& f) {
         struct stat before {};
         ASSERT_EQ(::stat((f / "dash.fce").c_str(), &before), 0);
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         f.write("dash.fce", "abcde");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, (f / "dash.fce").c_str(), times, 0), 0);
       },
       kPathFileAccess, true},
  };
  for (const Case& c : cases) {
    if (c.withinASecond) waitForAFreshSecond();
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

#ifndef _WIN32  // Windows lets no one write a file held for reading
// A member written to in place while it is copied, in ways that leave
// its times and size as they were at the scan: written with its
// modification time put back while a hard link to it is made or removed
// (which moves its change time as a rename over it would), or stored to
// through a shared mapping whose pages are already dirty (which moves no
// time at all). Each round of the writer puts one count into the member's
// first and last eight bytes, in that order, so that the bytes of any one
// instant hold a first count equal to the last or one above it. Packed,
// the member is such bytes; otherwise the run ends as changed while it was
// read, with the old archive kept. Several runs, as one may fall between
// two rounds.
TEST_F(ArchiveAssembly, AMemberWrittenToWhileItIsCopiedIsPackedAsOfOneInstant) {
  constexpr std::size_t kSize = std::size_t{1} << 20;
  constexpr std::size_t kLast = kSize - sizeof(std::uint64_t);
  enum class Way { kWritten, kMapped };
  struct Case {
    const char* what;
    Way way;
    bool linkedBefore;  // the link is there at the scan and removed after it
  };
  const Case cases[] = {
      {"written with its time put back, a link made", Way::kWritten, false},
      {"written with its time put back, a link removed", Way::kWritten, true},
      {"stored to through a shared mapping", Way::kMapped, false},
  };
  auto countAt = [](const std::string& bytes, std::size_t at) {
    std::uint64_t count = 0;
    std::memcpy(&count, bytes.data() + at, sizeof count);
    return count;
  };
  const std::string link = folder / "car.fce.link";
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      SCOPED_TRACE(::testing::Message() << c.what << ", attempt " << attempt);
      folder.write("car.viv", "old archive");
      folder.write("car.fce", std::string(kSize, 'm'));  // both counts 0x6d6d...
      std::filesystem::remove(link);
      if (c.linkedBefore) std::filesystem::create_hard_link(folder / "car.fce", link);
      int fd = ::open((folder / "car.fce").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      struct stat before {};
      ASSERT_EQ(::fstat(fd, &before), 0);
      const timespec times[2] = {before.st_atim, before.st_mtim};
      auto* mapped = static_cast<volatile std::uint64_t*>(MAP_FAILED);
      if (c.way == Way::kMapped) {
        void* at = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(at, MAP_FAILED);
        mapped = static_cast<volatile std::uint64_t*>(at);
        // Dirty now, before the scan: later stores move no time.
        mapped[0] = mapped[0];
        mapped[kLast / 8] = mapped[kLast / 8];
      }
      FoundMember found = scanned("car.fce");
      if (c.way == Way::kWritten) {
        if (c.linkedBefore) {
          std::filesystem::remove(link);
        } else {
          std::filesystem::create_hard_link(folder / "car.fce", link);
        }
      }
      std::atomic<bool> stop{false};
      std::thread writer([&] {
        for (std::uint64_t count = 1; !stop.load(std::memory_order_relaxed); ++count) {
          if (c.way == Way::kMapped) {
            mapped[0] = count;
            mapped[kLast / 8] = count;
            continue;
          }
          (void)!::pwrite(fd, &count, sizeof count, 0);
          (void)!::pwrite(fd, &count, sizeof count, static_cast<off_t>(kLast));
          ::futimens(fd, times);
        }
      });
      Status status = assemble({found});
      stop = true;
      writer.join();
      if (c.way == Way::kMapped) ::munmap(const_cast<std::uint64_t*>(mapped), kSize);
      ::close(fd);
      if (!status.ok()) {
        EXPECT_EQ(failureReport(status.failure()),
                  "Error # 75 : Path/File access error: " + (folder / "car.fce") +
                      " (changed while it was read)");
        EXPECT_EQ(folder.read("car.viv"), "old archive");
        continue;
      }
      std::string packed = folder.read("car.viv").substr(32);
      ASSERT_EQ(packed.size(), kSize);
      std::uint64_t first = countAt(packed, 0);
      std::uint64_t last = countAt(packed, kLast);
      EXPECT_TRUE(first == last || first == last + 1) << first << " then " << last;
      EXPECT_EQ(packed.substr(8, kLast - 8), std::string(kLast - 8, 'm'));
    }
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
