// unbaler's options for where and which members go, as a user at a shell
// meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::archiveBytes;
using testing::headless;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

const std::string kUnbaler = UNBALER_EXECUTABLE;
const std::string kTryHelp = "Try 'unbaler --help' for more information.\n";

// Three members and one a run refuses, last.
const std::vector<testing::TestMember> kMembers = {
    {"carp.txt", "made-up text"}, {"car.fce", "made-up shape"}, {"dash.fce", "made-up dash"}};
std::vector<testing::TestMember> withEscaping() {
  std::vector<testing::TestMember> members = kMembers;
  members.push_back({"../x", "outside"});
  return members;
}

// The archive in "cars" below a scratch folder that a run starts from.
class UnbalerOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch.path() / "cars");
    scratch.write("cars/car.viv", archiveBytes(kMembers));
  }

  ProgramRun run(const std::vector<std::string>& arguments) {
    return runProgram(kUnbaler, arguments, headless(scratch.path().string()));
  }

  std::vector<std::string> outputsInCars() {
    std::vector<std::string> names = scratch.list("cars");
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".viv"); });
    return names;
  }

  ScratchFolder scratch;
};

const std::vector<std::string> kAllNames = {"car.fce", "carp.txt", "dash.fce"};

// A relative DIR is the one the user meant from where they typed it, even
// though the run then moves to the archive's folder; it is made when
// missing, and one that is there takes the members beside what it holds.
TEST_F(UnbalerOptions, DirectoryTakesTheMembersWhereverTyped) {
  const std::vector<std::vector<std::string>> spellings = {
      {"-C", "out", "cars/car.viv"},       {"-Cout", "cars/car.viv"},
      {"cars/car.viv", "--directory=out"}, {"--directory", "out/", "cars/car.viv"},
      {"--dir", "out", "cars/car.viv"},
  };
  for (const std::vector<std::string>& arguments : spellings) {
    SCOPED_TRACE(arguments[0]);
    std::filesystem::remove_all(scratch.path() / "out");
    ProgramRun made = run(arguments);
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(scratch.list("out"), kAllNames);
    EXPECT_EQ(scratch.read("out/car.fce"), "made-up shape");
    EXPECT_TRUE(outputsInCars().empty());
  }
  scratch.write("out/mine.txt", "kept");
  ProgramRun again = run({"-C", "out", "-v", "cars/car.viv"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.out, "carp.txt\ncar.fce\ndash.fce\n");
  EXPECT_EQ(scratch.read("out/mine.txt"), "kept");
  EXPECT_FALSE(scratch.exists("cars/out"));
}

TEST_F(UnbalerOptions, DirectoryFailuresLeaveNothingBehind) {
  scratch.write("file.txt", "not a folder");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      // The parent must be there; nothing is made above it.
      {{"-C", "no/such/out", "cars/car.viv"}, "unbaler: Error # 76 : Path not found: "},
      {{"-C", "file.txt", "cars/car.viv"}, "unbaler: Error # 75 : Path/File access error: "},
      // A run that writes nothing makes no folder.
      {{"-C", "out", "cars/none.viv"}, "unbaler: Error # 53 : File not found: "},
  };
  for (const Case& c : cases) {
    ProgramRun failed = run(c.arguments);
    EXPECT_EQ(failed.exitStatus, 1) << c.arguments[1];
    EXPECT_TRUE(failed.err.starts_with(c.err)) << failed.err;
  }
  EXPECT_EQ(scratch.list(), (std::vector<std::string>{"cars", "file.txt"}));
  EXPECT_TRUE(outputsInCars().empty());
}

// DIR may be the archive's own folder under another name; the archive's
// own name is refused there as beside it.
TEST_F(UnbalerOptions, DirectoryThatIsTheArchivesFolderKeepsTheArchive) {
  const std::string archive = archiveBytes({{"a.txt", "a"}, {"car.viv", "over the archive"}});
  scratch.write("cars/car.viv", archive);
  for (const std::string& dir : {std::string("cars/."), scratch / "cars", std::string("./cars/")}) {
    ProgramRun refused = run({"-C", dir, "cars/car.viv"});
    EXPECT_EQ(refused.exitStatus, 1) << dir;
    EXPECT_EQ(refused.err, "unbaler: Error # 75 : Path/File access error: car.viv\n") << dir;
    EXPECT_EQ(scratch.read("cars/car.viv"), archive);
  }
  EXPECT_EQ(scratch.read("cars/a.txt"), "a");
  // Elsewhere the name is a member like any other.
  ProgramRun elsewhere = run({"-C", "out", "cars/car.viv"});
  EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.err;
  EXPECT_EQ(scratch.read("out/car.viv"), "over the archive");
}

// Members named after the archive: only those, by pattern or name; a NAME
// that matches nothing is said once the others are written. A NAME is
// never a path: "../x" matches the member of that name, which the run
// refuses as it always does.
TEST_F(UnbalerOptions, NamesTakeOnlyTheMembersTheyMatch) {
  scratch.write("cars/car.viv", archiveBytes(withEscaping()));
  struct Case {
    std::vector<std::string> names;
    int status;
    std::vector<std::string> written;
    std::string err;
  };
  const Case cases[] = {
      {{"car.fce"}, 0, {"car.fce"}, ""},
      {{"*.fce"}, 0, {"car.fce", "dash.fce"}, ""},
      {{"car?.txt", "[cd]a[rs]*.fce"}, 0, kAllNames, ""},
      {{"CAR.FCE", "car.fce", "x"},
       1,
       {"car.fce"},
       "unbaler: no member matches 'CAR.FCE'\nunbaler: no member matches 'x'\n"},
      {{"-v"}, 1, {}, "unbaler: no member matches '-v'\n"},
      {{"../x"}, 1, {}, "unbaler: Error # 52 : Bad file name or number: ../x\n"},
      {{"*"}, 1, kAllNames, "unbaler: Error # 52 : Bad file name or number: ../x\n"},
      {{"../carp.txt"}, 1, {}, "unbaler: no member matches '../carp.txt'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    for (const std::string& name : outputsInCars())
      std::filesystem::remove(scratch / ("cars/" + name));
    std::vector<std::string> arguments = {"cars/car.viv", "--"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    ProgramRun taken = run(arguments);
    EXPECT_EQ(taken.exitStatus, c.status);
    EXPECT_EQ(taken.err, c.err);
    EXPECT_EQ(outputsInCars(), c.written);
    EXPECT_EQ(scratch.list(), std::vector<std::string>{"cars"});
  }
}

// -O: the data in directory order on standard output, nothing on disk; a
// member a run refuses is refused here too, after the data before it.
TEST_F(UnbalerOptions, ToStdoutWritesTheDataAndNoFile) {
  scratch.write("cars/bad.viv", archiveBytes(withEscaping()));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"-O", "cars/car.viv"}, 0, "made-up textmade-up shapemade-up dash", ""},
      {{"--to-stdout", "cars/car.viv", "dash.fce", "car.fce"}, 0, "made-up shapemade-up dash", ""},
      // The names go to standard error, beside the data.
      {{"-vO", "cars/car.viv", "c*"},
       0,
       "made-up textmade-up shape",
       "unbaler: carp.txt\nunbaler: car.fce\n"},
      {{"-O", "cars/bad.viv"},
       1,
       "made-up textmade-up shapemade-up dash",
       "unbaler: Error # 52 : Bad file name or number: ../x\n"},
      {{"-O", "-C", "out", "cars/bad.viv", "../x"},
       1,
       "",
       "unbaler: Error # 52 : Bad file name or number: ../x\n"},
  };
  for (const Case& c : cases) {
    ProgramRun out = run(c.arguments);
    EXPECT_EQ(out.exitStatus, c.status) << c.arguments[1];
    EXPECT_EQ(out.out, c.out) << c.arguments[1];
    EXPECT_EQ(out.err, c.err) << c.arguments[1];
  }
  EXPECT_TRUE(outputsInCars().empty());
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"cars"});
}

// -k: a second take-apart never writes over what is there, a modder's
// edits or anything else under the name, and says so for each.
TEST_F(UnbalerOptions, KeepOldFilesLeavesWhatIsThere) {
  scratch.write("cars/carp.txt", "my edit");
  ProgramRun kept = run({"-k", "-v", "cars/car.viv"});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_EQ(kept.out, "car.fce\ndash.fce\n");
  EXPECT_EQ(kept.err, "unbaler: carp.txt: a file of that name is there; left as it is\n");
  EXPECT_EQ(scratch.read("cars/carp.txt"), "my edit");
  EXPECT_EQ(scratch.read("cars/car.fce"), "made-up shape");

  ProgramRun all = run({"--keep-old-files", "cars/car.viv"});
  EXPECT_EQ(all.exitStatus, 1);
  EXPECT_EQ(std::count(all.err.begin(), all.err.end(), '\n'), 3) << all.err;

  // Without it, the files are replaced as ever.
  ProgramRun plain = run({"cars/car.viv"});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(scratch.read("cars/carp.txt"), "made-up text");
}

#ifndef _WIN32
// A link that leads nowhere is something under the name too; so is a
// folder, which -k leaves where a plain run would fail on it.
TEST_F(UnbalerOptions, KeepOldFilesLeavesLinksAndFolders) {
  std::filesystem::create_symlink("nowhere", scratch.path() / "cars/carp.txt");
  std::filesystem::create_directory(scratch.path() / "cars/car.fce");
  ProgramRun kept = run({"-k", "cars/car.viv"});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_EQ(kept.err,
            "unbaler: carp.txt: a file of that name is there; left as it is\n"
            "unbaler: car.fce: a file of that name is there; left as it is\n");
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "cars/carp.txt"));
  EXPECT_FALSE(scratch.exists("cars/nowhere"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "cars/car.fce"));
  EXPECT_EQ(scratch.read("cars/dash.fce"), "made-up dash");
}
#endif

// -t: every check a run makes, each member's data read, nothing written;
// every problem a line, or the line that the archive is whole.
TEST_F(UnbalerOptions, TestChecksEveryMemberAndWritesNothing) {
  std::string cut = archiveBytes({{"a.txt", "a"}, {"../x", "x"}, {"b.txt", "bb"}, {"c.txt", "c"}});
  cut.pop_back();  // c.txt's data run past the end
  scratch.write("cars/cut.viv", cut);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string names;    // what standard output begins with
    std::string closing;  // and ends with, after the archive's path
    std::string err;
  };
  const Case cases[] = {
      {{"-t", "cars/car.viv"}, 0, "", "car.viv: whole, 3 members\n", ""},
      {{"--test", "-v", "cars/car.viv", "*.fce"},
       0,
       "car.fce\ndash.fce\n",
       "car.viv: whole, 2 members tested of 3\n",
       ""},
      {{"-t", "cars/cut.viv"},
       1,
       "",
       "",
       "unbaler: entry 2: Error # 52 : Bad file name or number: ../x\n"
       "unbaler: entry 4: Error # 62 : Input past end of file: c.txt\n"},
      {{"-t", "cars/cut.viv", "b.txt"}, 0, "", "cut.viv: whole, 1 member tested of 4\n", ""},
  };
  for (const Case& c : cases) {
    ProgramRun tested = run(c.arguments);
    EXPECT_EQ(tested.exitStatus, c.status) << c.arguments[1];
    EXPECT_TRUE(tested.out.starts_with(c.names)) << tested.out;
    EXPECT_TRUE(tested.out.ends_with(c.closing)) << tested.out;
    EXPECT_EQ(tested.out.empty(), c.names.empty() && c.closing.empty()) << tested.out;
    EXPECT_EQ(tested.err, c.err) << c.arguments[1];
  }
  EXPECT_TRUE(outputsInCars().empty());
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"cars"});
}

// --into-folder: the members in a folder named after the archive, beside
// it or beneath -C's DIR; a name there that is not a folder is refused.
TEST_F(UnbalerOptions, IntoFolderMakesAFolderNamedAfterTheArchive) {
  scratch.write("cars/RED", archiveBytes(kMembers));
  scratch.write("cars/.viv", archiveBytes(kMembers));
  struct Case {
    std::vector<std::string> arguments;
    std::string folder;
  };
  const Case cases[] = {
      {{"-F", "cars/car.viv"}, "cars/car"},
      {{"--into-folder", "cars/RED"}, "cars/RED.d"},
      {{"-F", "cars/.viv"}, "cars/.viv.d"},
      {{"-FC", "out", "cars/car.viv"}, "out/car"},
  };
  for (const Case& c : cases) {
    ProgramRun made = run(c.arguments);
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_EQ(scratch.list(c.folder), kAllNames) << c.folder;
  }
  std::filesystem::remove_all(scratch.path() / "cars/car");
  scratch.write("cars/car", "a file");
  ProgramRun refused = run({"-F", "cars/car.viv"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_TRUE(refused.err.starts_with("unbaler: Error # 75 : Path/File access error: "))
      << refused.err;
  EXPECT_TRUE(refused.err.ends_with("car\n")) << refused.err;
  EXPECT_EQ(scratch.read("cars/car"), "a file");
}

#ifndef _WIN32
// The folder is the run's to make or take, not a link's to lead away.
TEST_F(UnbalerOptions, IntoFolderFollowsNoLinkOut) {
  std::filesystem::create_directory(scratch.path() / "elsewhere");
  std::filesystem::create_directory_symlink(scratch.path() / "elsewhere",
                                            scratch.path() / "cars/car");
  ProgramRun refused = run({"-F", "cars/car.viv"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("Error # 75 : Path/File access error"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(scratch.list("elsewhere").empty());
}
#endif

}  // namespace
}  // namespace bale
