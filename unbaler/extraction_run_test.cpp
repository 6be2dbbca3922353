#include "unbaler/extraction_run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "testing/linux/child_process.h"
#endif

#include <chrono>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "archive/directory_reader.h"
#include "frame/source_pick.h"
#include "testing/recording_reporter.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

using testing::archiveBytes;
using testing::entryBytes;
using testing::patternBytes;
using testing::RecordingReporter;
using testing::ScratchFolder;
using testing::valueField;

// The run on `archive` as the frame starts it on a dialog's answer.
Status extractFrom(const std::string& archive, RunReporter& reporter) {
  BALE_ASSIGN_OR_RETURN(SourcePick source, holdPicked(archive, unbalerDesign().flagWord));
  return runExtraction(source, reporter);
}

class ExtractionRun : public ::testing::Test {
 protected:
  // Writes `bytes` as the archive and runs on it from another folder.
  Status extract(const std::string& bytes, const std::string& name = "car.viv") {
    folder.write(name, bytes);
    std::filesystem::current_path(elsewhere.path());
    reporter = std::make_unique<RecordingReporter>();
    return extractFrom(folder / name, *reporter);
  }

  // Everything in the folder but the archive.
  std::vector<std::string> outputs(const std::string& archive = "car.viv") {
    std::vector<std::string> names = folder.list();
    std::erase(names, archive);
    return names;
  }

  ScratchFolder folder;
  ScratchFolder elsewhere;
  std::unique_ptr<RecordingReporter> reporter;
};

// How a run on the car.viv in `fresh` ended, and what else is there after it.
struct Outcome {
  std::optional<FailureNumber> number;  // none when it succeeded
  std::vector<std::string> written;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  if (outcome.number) {
    *out << "failure " << *outcome.number;
  } else {
    *out << "success";
  }
  *out << " with " << outcome.written.size() << " outputs";
}

std::optional<FailureNumber> numberOf(const Status& status) {
  if (status.ok()) return std::nullopt;
  return status.failure().number;
}

Outcome extractIn(const ScratchFolder& fresh) {
  RecordingReporter run;
  Status status = extractFrom(fresh / "car.viv", run);
  std::vector<std::string> names = fresh.list();
  std::erase(names, "car.viv");
  return {numberOf(status), names};
}

std::string header(std::uint32_t count) {
  return "BIGF" + valueField(0) + valueField(count) + valueField(0);
}

TEST_F(ExtractionRun, WritesTwoMembersBesideTheArchive) {
  std::string archive = testing::twoMemberArchive();
  Status status = extract(archive);
  ASSERT_TRUE(status.ok()) << failureReport(status.failure());
  EXPECT_EQ(unbalerDesign().flagWord, 0x81805u);
  EXPECT_EQ(std::filesystem::current_path(), folder.path());
  EXPECT_EQ(outputs(), (std::vector<std::string>{"car.fce", "carp.txt"}));
  EXPECT_EQ(folder.read("carp.txt"), archive.substr(49, 100));
  EXPECT_EQ(folder.read("car.fce"), archive.substr(149, 2000));
  EXPECT_EQ(reporter->pumps, 2);
  EXPECT_TRUE(elsewhere.list().empty());
}

TEST_F(ExtractionRun, AnEmptyArchiveWritesNothing) {
  ASSERT_TRUE(extract(header(0)).ok());
  EXPECT_TRUE(outputs().empty());
}

TEST_F(ExtractionRun, ExtractsAnyNumberOfMembers) {
  std::vector<testing::TestMember> members;
  members.reserve(300);
  for (int i = 0; i < 300; ++i) {
    members.push_back({"m" + std::to_string(i) + ".bin", patternBytes(i * 7 % 50, i)});
  }
  ASSERT_TRUE(extract(archiveBytes(members)).ok());
  EXPECT_EQ(outputs().size(), 300u);
  for (const auto& member : members) EXPECT_EQ(folder.read(member.name), member.data);
}

TEST_F(ExtractionRun, TrustsTheEntriesWhereverTheyPoint) {
  // Another magic, a non-zero byte 0 and a wrong header size; data out of
  // order, inside the directory, and overlapping; a member of 0 bytes; a
  // repeated name written over.
  std::string directory = entryBytes(0, 4, "magic.bin") + entryBytes(100, 3, "late.bin") +
                          entryBytes(110, 12, "overlap.bin") + entryBytes(5, 0, "empty.bin") +
                          entryBytes(115, 2, "late.bin");
  std::string bytes = "JUNK" + valueField(130, '\x07') + valueField(5) + valueField(3) + directory;
  ASSERT_EQ(bytes.size(), 106u);
  for (char c = 'a'; c <= 'x'; ++c) bytes += c;
  ASSERT_TRUE(extract(bytes).ok());
  EXPECT_EQ(folder.read("magic.bin"), "JUNK");
  EXPECT_EQ(folder.read("overlap.bin"), bytes.substr(110, 12));
  EXPECT_EQ(folder.read("empty.bin"), "");
  EXPECT_EQ(folder.read("late.bin"), bytes.substr(115, 2));
}

TEST_F(ExtractionRun, OutputsEndExactlyAtTheMembersLength) {
  folder.write("car.fce", std::string(5000, 'o'));
  ASSERT_TRUE(extract(archiveBytes({{"car.fce", "short"}})).ok());
  EXPECT_EQ(folder.read("car.fce"), "short");
}

// Each member goes into the sub-folder it names, however the one before
// it was named.
TEST_F(ExtractionRun, WritesIntoExistingSubFolders) {
  for (const char* sub : {"sub", "a", "b"}) std::filesystem::create_directory(folder.path() / sub);
  ASSERT_TRUE(
      extract(
          archiveBytes({{"sub\\car.fce", "abc"}, {"CAR.FCE", "XYZ"}, {"a/x", "1"}, {"b/y", "2"}}))
          .ok());
  EXPECT_EQ(folder.read("sub/car.fce"), "abc");
  EXPECT_EQ(folder.read("CAR.FCE"), "XYZ");
  EXPECT_EQ(folder.read("a/x"), "1");
  EXPECT_EQ(folder.read("b/y"), "2");
  EXPECT_FALSE(folder.exists("a/y"));
}

struct FailureCase {
  const char* what;
  std::vector<testing::TestMember> members;
  FailureNumber number;
  std::vector<std::string> written;  // outputs present afterwards, sorted
};

TEST_F(ExtractionRun, StopsAtTheFailingMemberWithTheMembersBeforeItWritten) {
  const FailureCase cases[] = {
      {"refused absolute name",
       {{"a.txt", "1"}, {"/car.fce", "2"}, {"b.txt", "3"}},
       kBadFileName,
       {"a.txt"}},
      {"refused drive name", {{"a.txt", "1"}, {"C:car.fce", "2"}}, kBadFileName, {"a.txt"}},
      {"refused parent name",
       {{"a.txt", "1"}, {"sub\\..\\..\\car.fce", "2"}},
       kBadFileName,
       {"a.txt"}},
      {"missing sub-folder",
       {{"a.txt", "1"}, {"nosub\\car.fce", "2"}, {"b.txt", "3"}},
       kPathNotFound,
       {"a.txt"}},
      {"empty name", {{"a.txt", "1"}, {"", "2"}}, kBadFileName, {"a.txt"}},
      {"name of the archive", {{"a.txt", "1"}, {"car.viv", "2"}}, kPathFileAccess, {"a.txt"}},
  };
  for (const FailureCase& c : cases) {
    ScratchFolder fresh;
    std::string bytes = archiveBytes(c.members);
    fresh.write("car.viv", bytes);
    EXPECT_EQ(extractIn(fresh), (Outcome{c.number, c.written})) << c.what;
    EXPECT_EQ(fresh.read("car.viv"), bytes) << c.what << ": the archive must stay whole";
  }
}

TEST_F(ExtractionRun, DataPastTheEndFailBeforeTheMembersFileIsTouched) {
  folder.write("b.bin", "old");
  std::string bytes = header(3) + entryBytes(0, 4, "a.bin") + entryBytes(60, 50, "b.bin") +
                      entryBytes(0, 1, "c.bin");
  bytes.resize(100, 'd');
  Status status = extract(bytes);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPastEndOfFile);
  EXPECT_EQ(status.failure().subject, "b.bin");
  EXPECT_EQ(folder.read("a.bin"), "BIGF");
  EXPECT_EQ(folder.read("b.bin"), "old");
  EXPECT_FALSE(folder.exists("c.bin"));
}

TEST_F(ExtractionRun, ATruncatedDirectoryWritesNothing) {
  std::string bytes = testing::twoMemberArchive().substr(0, 40);
  Status status = extract(bytes);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPastEndOfFile);
  EXPECT_TRUE(outputs().empty());
}

#ifndef _WIN32  // POSIX faults
// The archive is never replaced: not under its own name, not under another
// hard link, not under the name the user picked it by. A symbolic link
// named like a member is only a link, and is replaced as one.
TEST_F(ExtractionRun, NeverReplacesTheArchive) {
  struct Case {
    const char* member;
    std::optional<FailureNumber> number;  // none: extracted
  };
  const Case cases[] = {
      {"car.viv", kPathFileAccess},
      {"hard.viv", kPathFileAccess},
      {"picked.viv", kPathFileAccess},
      {"./picked.viv", kPathFileAccess},
      {"alias.viv", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder fresh;
    std::string bytes = archiveBytes({{c.member, "zz"}});
    fresh.write("car.viv", bytes);
    std::filesystem::create_hard_link(fresh / "car.viv", fresh / "hard.viv");
    std::filesystem::create_symlink("car.viv", fresh / "picked.viv");
    std::filesystem::create_symlink("car.viv", fresh / "alias.viv");
    RecordingReporter run;
    Status status = extractFrom(fresh / "picked.viv", run);
    EXPECT_EQ(numberOf(status), c.number) << c.member;
    EXPECT_EQ(fresh.read("car.viv"), bytes) << c.member;
    EXPECT_TRUE(std::filesystem::is_symlink(fresh / "picked.viv")) << c.member;
    if (!c.number) {
      EXPECT_FALSE(std::filesystem::is_symlink(fresh / "alias.viv"));
      EXPECT_EQ(fresh.read("alias.viv"), "zz");
    }
  }
}
#endif  // _WIN32

// Entries of nine 0 bytes (empty names) after the first, in a sparse file: at
// the largest count the field holds, 151 MB that take a few KB on disk. The
// whole directory is read before any member; memory stays flat (see the
// benchmark).
TEST_F(ExtractionRun, ADirectoryOfEmptyNamesIsReadWholeBeforeAnyMember) {
  struct Case {
    const char* what;
    std::uint32_t count;
    std::string first;  // the first entry's name
    std::uint64_t cut;  // bytes missing at the end
    FailureNumber number;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"the largest count of empty names", 16'777'215, "", 0, kBadFileName, {}},
      {"one member, then empty names", 100'000, "a.bin", 0, kBadFileName, {"a.bin"}},
      {"the last entry cut short", 100'000, "a.bin", 1, kPastEndOfFile, {}},
  };
  for (const Case& c : cases) {
    ScratchFolder fresh;
    std::string front = header(c.count) + entryBytes(0, 4, c.first);
    fresh.write("car.viv", front);
    std::filesystem::resize_file(fresh / "car.viv",
                                 front.size() + 9 * (std::uint64_t{c.count} - 1) - c.cut);
    EXPECT_EQ(extractIn(fresh), (Outcome{c.number, c.written})) << c.what;
  }
}

#ifndef _WIN32  // on Windows nobody may write the archive while it is read
// Rewrites one byte of the archive in place when the first member is copied,
// while the directory's second pass is still in its first block.
class RewritingReporter : public RecordingReporter {
 public:
  RewritingReporter(const std::string& archive, std::uint64_t offset)
      : archive_(archive), offset_(offset) {}
  void pumpEvents() override {
    RecordingReporter::pumpEvents();
    if (pumps != 1) return;
    std::fstream file(archive_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset_));
    file.put('x');
  }

 private:
  std::string archive_;
  std::uint64_t offset_;
};

TEST_F(ExtractionRun, AnArchiveChangedUnderTheRunStopsBeforeTheChangedBlock) {
  // Names padded with "./" so that a few dozen members span blocks: 2,017
  // bytes an entry, 32 of them wholly in the first block.
  std::string padding;
  for (int i = 0; i < 1000; ++i) padding += "./";
  std::vector<testing::TestMember> members;
  for (int i = 0; i < 80; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%02d.bin", i);
    members.push_back({padding + name, patternBytes(3, i)});
  }
  std::string bytes = archiveBytes(members);
  static_assert(16 + 32 * 2017 <= kDirectoryBlockLength && kDirectoryBlockLength < 16 + 33 * 2017);
  folder.write("car.viv", bytes);
  std::filesystem::current_path(elsewhere.path());
  RewritingReporter run(folder / "car.viv", kDirectoryBlockLength + 1);
  Status status = extractFrom(folder / "car.viv", run);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPathFileAccess);
  EXPECT_EQ(status.failure().subject, folder / "car.viv");
  std::vector<std::string> written = outputs();
  ASSERT_EQ(written.size(), 32u);
  EXPECT_EQ(written.front(), "m00.bin");
  EXPECT_EQ(written.back(), "m31.bin");
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX faults
TEST_F(ExtractionRun, NeverCreatesAFileOutsideTheArchivesFolder) {
  std::filesystem::create_directory_symlink(elsewhere.path(), folder.path() / "out");
  Status status = extract(archiveBytes({{"out\\car.fce", "zz"}}));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPathFileAccess);
  EXPECT_TRUE(elsewhere.list().empty());
}
#endif  // _WIN32

TEST_F(ExtractionRun, AMissingArchiveIsFileNotFoundAndAFolderIsPathFileAccess) {
  std::filesystem::current_path(elsewhere.path());
  RecordingReporter missing;
  EXPECT_EQ(extractFrom(folder / "none.viv", missing).failure().number, kFileNotFound);
  std::filesystem::create_directory(folder.path() / "dir.viv");
  RecordingReporter directory;
  EXPECT_EQ(extractFrom(folder / "dir.viv", directory).failure().number, kPathFileAccess);
}

#ifndef _WIN32  // POSIX faults
// Root writes everywhere, so the refusals come from a child that gave it up.
TEST_F(ExtractionRun, OutputsTheUserMayNotWriteArePermissionDeniedWithTheMembersBeforeKept) {
  std::string bytes = archiveBytes({{"ok.txt", "1"}, {"locked.txt", "2"}});
  folder.write("car.viv", bytes);
  ::chmod(folder.path().c_str(), 0755);
  ScratchFolder writable;
  ::chmod(writable.path().c_str(), 0777);
  writable.write("car.viv", bytes);
  writable.write("locked.txt", "old");
  ::chmod((writable / "locked.txt").c_str(), 0444);
  struct Case {
    const char* what;
    std::string archive;
    FailureNumber number;
  };
  const Case cases[] = {
      {"read-only folder", folder / "car.viv", kPermissionDenied},
      {"read-only file", writable / "car.viv", kPermissionDenied},
  };
  for (const Case& c : cases) {
    int status = testing::asOrdinaryUser([&] {
      RecordingReporter run;
      Status result = extractFrom(c.archive, run);
      return result.ok() ? 0 : numberValue(result.failure().number);
    });
    EXPECT_EQ(status, numberValue(c.number)) << c.what;
  }
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
  EXPECT_EQ(writable.read("ok.txt"), "1");
  EXPECT_EQ(writable.read("locked.txt"), "old");
  EXPECT_EQ(writable.list(), (std::vector<std::string>{"car.viv", "locked.txt", "ok.txt"}));
}
#endif  // _WIN32

TEST_F(ExtractionRun, AFolderNamedLikeAMemberIsPathFileAccess) {
  std::filesystem::create_directory(folder.path() / "car.fce");
  Status status = extract(archiveBytes({{"car.fce", "abc"}}));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().number, kPathFileAccess);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "car.fce"));
  EXPECT_EQ(folder.list(), (std::vector<std::string>{"car.fce", "car.viv"}));
}

#ifndef _WIN32  // POSIX faults
// A full disk in the middle of a member: the old file stays, no temporary
// file is left, and the members before it are complete.
TEST_F(ExtractionRun, DiskFullLeavesTheOldFileAndNoTemporary) {
  std::string big = patternBytes(200'000, 9);
  folder.write("car.viv", archiveBytes({{"a.txt", "first"}, {"big.bin", big}}));
  folder.write("big.bin", "old contents");
  int status = testing::withFileSizeLimit(100'000, [&] {
    RecordingReporter run;
    Status result = extractFrom(folder / "car.viv", run);
    return result.ok() ? 0 : numberValue(result.failure().number);
  });
  EXPECT_EQ(status, numberValue(kDiskFull));
  EXPECT_EQ(folder.read("a.txt"), "first");
  EXPECT_EQ(folder.read("big.bin"), "old contents");
  EXPECT_EQ(folder.list(), (std::vector<std::string>{"a.txt", "big.bin", "car.viv"}));
}

// The folder the run cannot enter ends it before anything is opened, and
// nothing lands in the folder that was current instead.
TEST_F(ExtractionRun, AFolderThatCannotBeEnteredEndsTheRun) {
  std::filesystem::create_directory(folder.path() / "shut");
  folder.write("shut/car.viv", testing::twoMemberArchive());
  ::chmod((folder / "shut").c_str(), 0600);
  ::chmod(folder.path().c_str(), 0755);
  ::chmod(elsewhere.path().c_str(), 0777);
  std::filesystem::current_path(elsewhere.path());
  int number = testing::asOrdinaryUser([&] {
    RecordingReporter run;
    Status status = extractFrom(folder / "shut/car.viv", run);
    return status.ok() ? 0 : numberValue(status.failure().number);
  });
  EXPECT_EQ(number, numberValue(kPermissionDenied));
  EXPECT_TRUE(elsewhere.list().empty());
}

// An ordinary user who may write the archive's folder swaps a member's
// sub-folder with a link to a folder outside, over and over, while root
// extracts. Each run either writes inside or refuses the link; nothing,
// not even a temporary file, may ever appear outside.
TEST(ExtractionRace, ASwappedFolderLinkNeverLeadsAWriteOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the swapping to an ordinary user";
  ScratchFolder scratch;
  const std::string box = scratch / "box";
  const std::string outside = scratch / "outside";
  for (const std::string& made : {box, outside, box + "/d"}) {
    std::filesystem::create_directory(made);
    ::chmod(made.c_str(), 0777);
  }
  ::chmod(scratch.path().c_str(), 0755);
  std::filesystem::create_directory_symlink(outside, box + "/swap");
  testing::writeFile(box + "/car.viv", archiveBytes({{"d\\x", "member bytes"}}));

  testing::NameSwapper swapper(box + "/d", box + "/swap");
  ASSERT_TRUE(swapper.started());

  int written = 0;
  int refused = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int run = 0; run < 400 && std::chrono::steady_clock::now() < deadline; ++run) {
    RecordingReporter reporter;
    Status status = extractFrom(box + "/car.viv", reporter);
    if (status.ok()) {
      ++written;
    } else {
      EXPECT_EQ(status.failure().number, kPathFileAccess) << failureReport(status.failure());
      ++refused;
    }
    ASSERT_TRUE(std::filesystem::is_empty(outside)) << "after run " << run;
  }
  swapper.stop();
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0) << "the swap never won a race; the test proved nothing";
  for (const auto& item : std::filesystem::recursive_directory_iterator(box)) {
    EXPECT_EQ(item.path().filename().string().rfind(".bale-", 0), std::string::npos) << item.path();
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
