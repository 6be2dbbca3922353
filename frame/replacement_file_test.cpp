/*
 * Runs ReplacementFile against real files in scratch folders and judges it by what the folder
 * holds afterwards. The tests follow an output through its life: create refuses or makes the
 * temporary file, the bytes go in, then commit renames it or the destructor removes it. Inner
 * scopes matter, since they make the destructor run before the folder is examined. Cases that
 * depend on the user or the umask run in a child process, because both belong to the whole
 * process.
 */
#include "frame/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

// The length comes from the string and not from a terminator, so pattern bytes that happen to be
// zero are written too.
Status writeString(ReplacementFile& out, const std::string& bytes) {
  return out.file().writeAll({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Relies on the ".bale-" prefix that createTemporary gives its names. If that prefix changes, this
// must change with it, or the check that nothing is left behind would pass without looking at
// anything.
bool anyTemporaryFile(const ScratchFolder& scratch, const std::string& folder = ".") {
  for (const std::string& name : scratch.list(folder)) {
    if (name.rfind(".bale-", 0) == 0) return true;
  }
  return false;
}

// The old file is 5000 bytes and the new one 100, so writing over the old file in place without
// truncating it would leave 4900 stale bytes and fail the comparison.
TEST(ReplacementFileTest, CommitReplacesALongerFileExactly) {
  ScratchFolder scratch;
  const std::string old = patternBytes(5000, 1);
  const std::string fresh = patternBytes(100, 2);
  scratch.write("car.fce", old);

  Result<ReplacementFile> out = ReplacementFile::create(scratch / "car.fce");
  ASSERT_TRUE(out.ok()) << failureReport(out.failure());
  EXPECT_EQ(out->path(), scratch / "car.fce");
  ASSERT_TRUE(writeString(out.value(), fresh).ok());
  // Until the commit the name keeps its old bytes and the new ones wait aside.
  EXPECT_EQ(scratch.read("car.fce"), old);
  EXPECT_TRUE(anyTemporaryFile(scratch));

  Status committed = out->commit();
  ASSERT_TRUE(committed.ok()) << failureReport(committed.failure());
  EXPECT_EQ(scratch.read("car.fce"), fresh);
  // The sole entry shows that the temporary file was renamed, not copied and left behind.
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"car.fce"});
}

// A bare name has an empty parent path, and create adds a slash only to a folder that is not
// empty. The temporary file thus lands in the current folder; a slash added regardless would put
// it in the root.
TEST(ReplacementFileTest, CommitMakesANewFileInTheCurrentFolder) {
  ScratchFolder scratch;
  std::filesystem::current_path(scratch.path());
  {
    // Ending this scope runs the destructor after a successful commit, which must remove nothing:
    // commit has cleared the temporary path.
    Result<ReplacementFile> out = ReplacementFile::create("carp.txt");
    ASSERT_TRUE(out.ok()) << failureReport(out.failure());
    ASSERT_TRUE(writeString(out.value(), "new").ok());
    ASSERT_TRUE(out->commit().ok());
  }
  EXPECT_EQ(scratch.read("carp.txt"), "new");
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"carp.txt"});
}

TEST(ReplacementFileTest, DroppedWithoutCommitLeavesTheNameAsItWas) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "sub");
  scratch.write("sub/car.fce", "old bytes");
  {
    // Two outputs are open in one folder at once, one over an existing file and one under a new
    // name, so their random temporary names must differ and each destructor must remove its own.
    Result<ReplacementFile> existing = ReplacementFile::create(scratch / "sub/car.fce");
    Result<ReplacementFile> fresh = ReplacementFile::create(scratch / "sub/new.fce");
    ASSERT_TRUE(existing.ok() && fresh.ok());
    ASSERT_TRUE(writeString(existing.value(), patternBytes(20000, 3)).ok());
    ASSERT_TRUE(writeString(fresh.value(), "never").ok());
  }
  EXPECT_EQ(scratch.read("sub/car.fce"), "old bytes");
  EXPECT_EQ(scratch.list("sub"), std::vector<std::string>{"car.fce"});
}

struct RefusalCase {
  const char* label;
  std::string name;  // relative to a scratch folder holding "folder" and "file"
  int number;
};

// GoogleTest finds this by argument-dependent lookup and shows the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.label;
}

class ReplacementRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReplacementRefusalTest, RefusesBeforeCreatingAnything) {
  const RefusalCase& c = GetParam();
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "folder");
  scratch.write("file", "kept");
  const std::vector<std::string> before = scratch.list();

  // The empty name is passed as it is; joined to the scratch folder it would no longer be empty
  // and would miss the check that yields kBadFileName.
  Result<ReplacementFile> out = ReplacementFile::create(c.name.empty() ? "" : scratch / c.name);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.failure().number, c.number);
  EXPECT_EQ(scratch.list(), before);
  EXPECT_TRUE(scratch.list("folder").empty());
  EXPECT_EQ(scratch.read("file"), "kept");
}

// The refusals arise at different steps. Both folder names fail the regular-file test.
// "nowhere/out.bin" passes the first check, since stat reports ENOENT as for any new name, and
// fails when the temporary file is opened. "file/out.bin" already fails in stat with ENOTDIR.
INSTANTIATE_TEST_SUITE_P(
    Names, ReplacementRefusalTest,
    ::testing::Values(RefusalCase{"Folder", "folder", kPathFileAccess},
                      RefusalCase{"FolderWithSlash", "folder/", kPathFileAccess},
                      RefusalCase{"MissingFolder", "nowhere/out.bin", kPathNotFound},
                      RefusalCase{"UnderARegularFile", "file/out.bin", kPathNotFound},
                      RefusalCase{"EmptyName", "", kBadFileName}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      // The label becomes part of the test's name, so it must be unique and hold only letters and
      // digits.
      return std::string(info.param.label);
    });

// Root writes everywhere, so the refusals come from a child that gave it up.
TEST(ReplacementFileTest, WhatTheUserMayNotWriteIsPermissionDenied) {
  // The scratch folder is opened to everyone, so a rename over locked.bin would succeed there;
  // only the access check in create protects the read-only file. For closed/new.bin that check
  // finds no file, and the refusal comes from opening the temporary one.
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0777);
  scratch.write("locked.bin", "kept");
  ::chmod((scratch / "locked.bin").c_str(), 0444);
  std::filesystem::create_directory(scratch.path() / "closed");
  ::chmod((scratch / "closed").c_str(), 0755);
  for (const std::string& path : {scratch / "locked.bin", scratch / "closed/new.bin"}) {
    // Success is passed back as 0, so a create that wrongly went through shows up as a mismatch
    // with kPermissionDenied.
    int status = testing::asOrdinaryUser([&] {
      Result<ReplacementFile> out = ReplacementFile::create(path);
      return out.ok() ? 0 : out.failure().number;
    });
    EXPECT_EQ(status, kPermissionDenied) << path;
  }
  EXPECT_EQ(scratch.list(), (std::vector<std::string>{"closed", "locked.bin"}));
  EXPECT_TRUE(scratch.list("closed").empty());
  EXPECT_EQ(scratch.read("locked.bin"), "kept");
}

// The file being read must survive the run under any name that reaches it.
TEST(ReplacementFileTest, NameOfTheFileBeingReadIsRefused) {
  ScratchFolder scratch;
  scratch.write("car.viv", "archive");
  // stat follows the symbolic link, and a hard link shares the inode, so a comparison of file
  // identity catches both where a comparison of names would miss them.
  std::filesystem::create_symlink(scratch / "car.viv", scratch / "soft.viv");
  std::filesystem::create_hard_link(scratch / "car.viv", scratch / "hard.viv");
  Result<File> reading = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(reading.ok());
  const std::vector<std::string> before = scratch.list();
  for (const char* name : {"car.viv", "soft.viv", "hard.viv"}) {
    Result<ReplacementFile> out = ReplacementFile::create(scratch / name, &reading.value());
    ASSERT_FALSE(out.ok()) << name;
    EXPECT_EQ(out.failure().number, kPathFileAccess) << name;
  }
  EXPECT_EQ(scratch.list(), before);
  EXPECT_EQ(scratch.read("car.viv"), "archive");

  // Passing a file to keep must not block other names, so an unrelated output still commits while
  // the archive is open.
  Result<ReplacementFile> other = ReplacementFile::create(scratch / "car.fce", &reading.value());
  ASSERT_TRUE(other.ok()) << failureReport(other.failure());
  EXPECT_TRUE(other->commit().ok());
}

// A folder that appears under the name after create must fail the commit,
// not swallow the bytes, and the temporary file must still go.
TEST(ReplacementFileTest, CommitOntoAFolderFailsAndCleansUp) {
  ScratchFolder scratch;
  {
    Result<ReplacementFile> out = ReplacementFile::create(scratch / "late");
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(writeString(out.value(), "bytes").ok());
    // Made only now, because create would have refused an existing folder; this way the rename in
    // commit is what meets it.
    std::filesystem::create_directory(scratch.path() / "late");
    scratch.write("late/inside", "x");
    Status committed = out->commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.failure().number, kPathFileAccess);
    // The failure names the output the caller asked for, not the temporary file.
    EXPECT_EQ(committed.failure().subject, scratch / "late");
  }
  EXPECT_FALSE(anyTemporaryFile(scratch));
  EXPECT_EQ(scratch.list("late"), std::vector<std::string>{"inside"});
}

// The mode follows the umask a run starts under, so each mask is tried in a
// fresh process: the death test style that runs the binary anew.
class UmaskTest : public ::testing::TestWithParam<mode_t> {};

TEST_P(UmaskTest, NewFileModeHonoursTheUmaskOfTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const mode_t mask = GetParam();
  auto run = [mask] {
    ::umask(mask);
    // A value no mask can produce, as the expected mode never exceeds 0666; if create, commit or
    // stat fails, the child therefore exits with 1.
    mode_t mode = 07777;
    {
      // The scope closes before std::exit, which does not run the destructors of local objects and
      // would leave the folder on disk.
      ScratchFolder scratch;
      Result<ReplacementFile> out = ReplacementFile::create(scratch / "new.bin");
      struct stat info {};
      if (out.ok() && out->commit().ok() && ::stat((scratch / "new.bin").c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    }
    // EXPECT_EXIT also matches the child's stderr against "mode", so this line is needed for a
    // pass, besides showing the mode on failure.
    std::fprintf(stderr, "mode %04o\n", static_cast<unsigned>(mode));
    // For mask 027, 0666 & ~027 is 0640.
    std::exit(mode == (0666 & ~mask) ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "mode");
}

// The expected modes are 0644, 0640, 0600 and, with nothing masked, 0666, which shows that create
// asks for the full 0666 and not a private mode.
INSTANTIATE_TEST_SUITE_P(Masks, UmaskTest, ::testing::Values(022, 027, 077, 0));

}  // namespace
}  // namespace bale
