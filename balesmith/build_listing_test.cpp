// balesmith --list as a user at a shell meets it: what a run would write,
// line for line as unbaler --list shows the archive the run then writes,
// and what it would leave out, with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::headless;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

const std::string kBalesmith = BALESMITH_EXECUTABLE;
const std::string kUnbaler = UNBALER_EXECUTABLE;

// A line of what is left out, as the program writes it.
bool says(const ProgramRun& run, const std::string& part) {
  return run.err.find(part) != std::string::npos;
}

TEST(BalesmithList, ListsWhatARunWritesAndWritesNothing) {
  ScratchFolder folder;
  folder.write("car.fce", "made-up shape");
  folder.write("carp.txt", "made-up text");
  folder.write("notes.txt", "not a member");
  // A folder named like a member cannot be read as one.
  std::filesystem::create_directory(folder.path() / "uk.tga");
#ifndef _WIN32
  // Where letter case counts, a name in another case is taken for it.
  folder.write("DASH.FCE", "made-up dash");
#endif
  const std::vector<std::string> before = folder.list();

  for (const std::string& path : {folder / "carp.txt", folder.path().string()}) {
    ProgramRun listed = runProgram(kBalesmith, {"--list", path}, headless());
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_TRUE(says(listed, "Error # 75 : Path/File access error: ")) << listed.err;
    EXPECT_TRUE(says(listed, "balesmith: 1 catalogue file cannot be read and would be left out\n"))
        << listed.err;
#ifndef _WIN32
    EXPECT_TRUE(says(listed, "DASH.FCE is taken as dash.fce")) << listed.err;
#endif
    EXPECT_EQ(folder.list(), before);

    // The run on the same path writes what the listing said.
    ProgramRun built = runProgram(kBalesmith, {path}, headless());
    EXPECT_EQ(built.exitStatus, 1) << built.err;  // the member it left out
    ProgramRun shown = runProgram(kUnbaler, {"--list", folder / "car.viv"}, headless());
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(listed.out, shown.out);
    EXPECT_NE(listed.out.find(" carp.txt\n"), std::string::npos) << listed.out;
    std::filesystem::remove(folder.path() / "car.viv");
  }
}

// An old car.viv holding members that are in no file would be lost: a
// run refuses it, the listing says so with the run's failure and lists
// all the same; one whose other members lie in files outside the
// catalogue names those.
TEST(BalesmithList, SaysWhatAnOldArchiveWouldLose) {
  ScratchFolder folder;
  folder.write("carp.txt", "made-up text");
  const std::string old =
      testing::archiveBytes({{"carp.txt", "old"}, {"gone.tga", "g"}, {"mine.txt", "m"}});
  folder.write("car.viv", old);
  folder.write("mine.txt", "m");

  ProgramRun refused = runProgram(kBalesmith, {"--list", folder.path().string()}, headless());
  EXPECT_EQ(refused.exitStatus, 0) << refused.err;
  EXPECT_TRUE(says(refused,
                   "balesmith: warning: a run stops here with Error # 58 : File already "
                   "exists: "))
      << refused.err;
  EXPECT_TRUE(says(refused, "would be lost: gone.tga")) << refused.err;
  EXPECT_EQ(refused.out, "      33       12 carp.txt\n");
  EXPECT_EQ(folder.read("car.viv"), old);

  folder.write("gone.tga", "g");
  ProgramRun named = runProgram(kBalesmith, {"-l", folder.path().string()}, headless());
  EXPECT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_EQ(named.err, "balesmith: left out, not in the catalogue: gone.tga and mine.txt\n");
  EXPECT_EQ(folder.read("car.viv"), old);

  std::filesystem::create_directory(folder.path() / "empty");
  ProgramRun none = runProgram(kBalesmith, {"--list", folder / "empty"}, headless());
  EXPECT_EQ(none.exitStatus, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(says(none, "a run writes no archive")) << none.err;
  EXPECT_TRUE(folder.list("empty").empty());
}

}  // namespace
}  // namespace bale
