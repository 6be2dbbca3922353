/*
 * Exercises ReplacementFile on real files in a scratch folder: an output is created for a name and
 * written, then committed, dropped or refused. The checks look at the folder itself, where the
 * name must hold its old bytes or the new ones whole, with no temporary file beside it. The last
 * test runs the unbaler as a child process, so that it can be killed in the middle of its work.
 */
#include "frame/replacement_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

Status writeString(ReplacementFile& out, const std::string& bytes) {
  return out.file().writeAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool anyTemporary(const ScratchFolder& scratch) {
  for (const std::string& name : scratch.list()) {
    if (name.rfind(".bale-", 0) == 0) return true;
  }
  return false;
}

TEST(Win32Replacement, CommitReplacesALongerFileExactly) {
  ScratchFolder scratch;
  const std::string old = patternBytes(5000, 1);
  // Shorter than the old file, 100 bytes against 5000: an overwrite in place without truncation
  // would leave 4900 old bytes at the end and fail the comparison.
  const std::string fresh = patternBytes(100, 2);
  scratch.write("car.fce", old);
  Folder folder = scratch.open();
  Result<ReplacementFile> out = ReplacementFile::create(folder, "car.fce", "car.fce");
  ASSERT_TRUE(out.ok()) << failureReport(out.failure());
  ASSERT_TRUE(writeString(out.value(), fresh).ok());
  // Until the commit the new bytes are in the temporary file alone.
  EXPECT_EQ(scratch.read("car.fce"), old);
  Status committed = out->commit();
  ASSERT_TRUE(committed.ok()) << failureReport(committed.failure());
  EXPECT_EQ(scratch.read("car.fce"), fresh);
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"car.fce"});
}

// The temporary file is doomed from its first moment: dropped, or its
// process gone, it goes.
TEST(Win32Replacement, DroppedWithoutCommitLeavesNothing) {
  ScratchFolder scratch;
  scratch.write("car.fce", "old bytes");
  Folder folder = scratch.open();
  {
    // Both outputs are destroyed uncommitted at the end of this block, before the checks. One has
    // an old file to leave alone, the other a name that must not appear at all.
    Result<ReplacementFile> existing = ReplacementFile::create(folder, "car.fce", "car.fce");
    Result<ReplacementFile> fresh = ReplacementFile::create(folder, "new.fce", "new.fce");
    ASSERT_TRUE(existing.ok() && fresh.ok());
    ASSERT_TRUE(writeString(existing.value(), patternBytes(20000, 3)).ok());
    ASSERT_TRUE(writeString(fresh.value(), "never").ok());
  }
  EXPECT_EQ(scratch.read("car.fce"), "old bytes");
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"car.fce"});
}

// What the name holds is judged as itself; what is refused stays as it was.
TEST(Win32Replacement, RefusesWhatMayNotBeReplaced) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "folder");
  scratch.write("car.viv", "archive");
  scratch.write("locked.viv", "read-only");
  ::SetFileAttributesW((scratch.path() / "locked.viv").c_str(), FILE_ATTRIBUTE_READONLY);
  // A second name for the same file: the path differs from car.viv but the identity does not, so a
  // comparison of names would let it through.
  ASSERT_TRUE(::CreateHardLinkW((scratch.path() / "hard.viv").c_str(),
                                (scratch.path() / "car.viv").c_str(), nullptr));
  Result<File> reading = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(reading.ok());
  Folder folder = scratch.open();
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {
      {"folder", kPathFileAccess},
      {"car.viv", kPathFileAccess},
      {"hard.viv", kPathFileAccess},
      {"locked.viv", kPermissionDenied},
  };
  for (const Case& c : cases) {
    // The open archive is `keep` in each case, but only car.viv and hard.viv are refused because
    // of it; the other two are refused for their attributes.
    Result<ReplacementFile> out =
        ReplacementFile::create(folder, c.name, c.name, {.keep = &reading.value()});
    // Creating and writing succeed even for a name that will be refused, because commit() looks at
    // what the name holds just before the rename.
    ASSERT_TRUE(out.ok()) << c.name;
    ASSERT_TRUE(writeString(out.value(), "bytes").ok());
    Status committed = out->commit();
    ASSERT_FALSE(committed.ok()) << c.name;
    EXPECT_EQ(committed.failure().number, c.number) << c.name;
  }
  EXPECT_FALSE(anyTemporary(scratch));
  EXPECT_EQ(scratch.read("car.viv"), "archive");
  EXPECT_EQ(scratch.read("locked.viv"), "read-only");
  ::SetFileAttributesW((scratch.path() / "locked.viv").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the file open without sharing it: the output cannot
// take its name, and the file stays as it was.
TEST(Win32Replacement, AFileHeldOpenByAnotherProgramIsPermissionDenied) {
  ScratchFolder scratch;
  scratch.write("car.fce", "held");
  // The share mode of 0 keeps others from opening the file to read, write or delete it. The
  // commit's own look at the file asks for no access and still succeeds, so it is the rename that
  // fails.
  HANDLE held = ::CreateFileW((scratch.path() / "car.fce").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Folder folder = scratch.open();
  Result<ReplacementFile> out = ReplacementFile::create(folder, "car.fce", "car.fce");
  ASSERT_TRUE(out.ok());
  ASSERT_TRUE(writeString(out.value(), "new").ok());
  Status committed = out->commit();
  ::CloseHandle(held);
  // Checked once the handle is closed, since the read below would be refused while it is held.
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.failure().number, kPermissionDenied);
  EXPECT_EQ(scratch.read("car.fce"), "held");
}

// A run killed while it writes a large member leaves the members done
// before it whole, and no temporary file.
TEST(Win32Replacement, AKilledRunLeavesNoTemporary) {
  ScratchFolder scratch;
  // The size gives the kill a chance to fall while this member is being written; the checks hold
  // wherever it falls.
  const std::string big = patternBytes(12'000'000, 5);
  scratch.write("car.viv", testing::archiveBytes({{"small.bin", "abc"}, {"big.bin", big}}));
  // Both paths are quoted, so that a space in one does not split it. The string is not const
  // because CreateProcessW may write into the command line it is given.
  std::wstring command = L"\"" + std::filesystem::path(UNBALER_EXECUTABLE).wstring() + L"\" \"" +
                         (scratch.path() / "car.viv").wstring() + L"\"";
  // Each round runs on the same folder, so a later one may find big.bin already there from an
  // earlier one.
  for (DWORD wait : {0u, 5u, 20u, 60u}) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &process));
    ::WaitForSingleObject(process.hProcess, wait);
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // TerminateProcess only begins the end of a process. The wait without limit comes first, so
    // that the system has closed the child's handles, which is what removes a file marked for
    // deletion.
    EXPECT_FALSE(anyTemporary(scratch)) << "after " << wait << " ms";
    if (scratch.exists("big.bin")) {
      // Compared inside EXPECT_TRUE, so that a failure does not print 12,000,000 bytes.
      EXPECT_TRUE(scratch.read("big.bin") == big);
    }
  }
}

}  // namespace
}  // namespace bale
