// The shared entry as both real programs meet a standard output that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::headless;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

const std::string kUnbaler = UNBALER_EXECUTABLE;
const std::string kBalesmith = BALESMITH_EXECUTABLE;

// Runs both programs with stdout sent to /dev/full, where each write fails with ENOSPC, and
// compares the exit status and the whole of stderr.
TEST(ProgramMain, OutputThatCannotBeWrittenIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchFolder folder;
  folder.write("car.viv", testing::twoMemberArchive());
  // A listing longer than any output buffer fails in the middle of the run.
  std::vector<testing::TestMember> many;
  // Each name has 15 characters, so 600 of them make 9000 bytes, more than the 8192 that
  // OutputBuffer holds.
  for (int i = 0; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "member-%04d.bin", i);
    many.push_back({name, "x"});
  }
  folder.write("many.viv", testing::archiveBytes(many));
  std::filesystem::create_directory(folder.path() / "members");
  folder.write("members/car.fce", "f");

  // The tail of programMain's line, with the system's text for ENOSPC; the command's name goes
  // before it. Since stderr is compared whole, the error must be reported exactly once, however
  // early it happened.
  const std::string full = ": write error: No space left on device\n";
  struct Case {
    // A reference is enough, as the two constants outlive the table.
    const std::string& program;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {kUnbaler, {"--list", folder / "car.viv"}, 1, "unbaler" + full},
      {kUnbaler, {"-l", folder / "many.viv"}, 1, "unbaler" + full},
      {kUnbaler, {"--help"}, 1, "unbaler" + full},
      {kUnbaler, {"--version"}, 1, "unbaler" + full},
      {kBalesmith, {"--help"}, 1, "balesmith" + full},
      {kBalesmith, {"--version"}, 1, "balesmith" + full},
      // Runs that write nothing to stdout keep their own outcome.
      {kUnbaler,
       {"--list", folder / "none.viv"},
       1,
       "unbaler: Error # 53 : File not found: " + (folder / "none.viv") +
           " (No such file or directory)\n"},
      {kUnbaler, {folder / "car.viv"}, 0, ""},
      {kBalesmith, {folder / "members"}, 0, ""},
  };
  for (const Case& c : cases) {
    ProgramOptions options = headless();
    options.stdoutTo = "/dev/full";
    ProgramRun run = runProgram(c.program, c.arguments, options);
    EXPECT_EQ(run.exitStatus, c.status) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
  // The last two runs did their work although stdout was unusable: one left carp.txt beside its
  // archive, the other left car.viv inside the members folder.
  EXPECT_TRUE(folder.exists("carp.txt"));
  EXPECT_TRUE(folder.exists("members/car.viv"));
}

}  // namespace
}  // namespace bale
