// balesmith as a user at a shell meets it, and the round trip through unbaler.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "testing/linux/child_process.h"
#include "testing/linux/system_users.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

using testing::headless;
using testing::patternBytes;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

const std::string kBalesmith = BALESMITH_EXECUTABLE;
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
const std::string kUnbaler = UNBALER_EXECUTABLE;

TEST(BalesmithProgram, RoundTripsThroughUnbalerByteForByte) {
  struct Mix {
    const char* what;
    std::vector<std::pair<std::string, std::size_t>> members;
  };
  const Mix mixes[] = {
      {"one member", {{"car.fce", 2000}}},
      {"empty and small", {{"carp.txt", 0}, {"dash.fce", 1}, {"fedata.jap", 0}}},
      {"a few MB", {{"car00.tga", 3'000'000}, {"careng.bnk", 1'500'000}, {"uk.tga", 17}}},
  };
  for (const Mix& mix : mixes) {
    ScratchFolder source;
    ScratchFolder target;
    unsigned seed = 0;
    for (const auto& [name, size] : mix.members) source.write(name, patternBytes(size, ++seed));
    ProgramRun build = runProgram(kBalesmith, {source.path().string()}, headless("/"));
    ASSERT_EQ(build.exitStatus, 0) << mix.what << ": " << build.err;
    std::filesystem::copy_file(source.path() / "car.viv", target.path() / "car.viv");
    ProgramRun take = runProgram(kUnbaler, {target / "car.viv"}, headless("/"));
    ASSERT_EQ(take.exitStatus, 0) << mix.what << ": " << take.err;
    std::vector<std::string> names = source.list();
    EXPECT_EQ(target.list(), names) << mix.what;
    for (const std::string& name : names) {
      EXPECT_EQ(target.read(name), source.read(name)) << mix.what << ": " << name;
    }
  }
}

TEST(BalesmithProgram, AFileNamesItsFolderAndTheArchiveLandsThere) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  folder.write("carp.txt", "p");
  folder.write("car.fce", "f");
  folder.write("notes.doc", "not a member");
  ProgramRun run =
      runProgram(kBalesmith, {folder / "notes.doc"}, headless(elsewhere.path().string()));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(folder.exists("car.viv"));
  EXPECT_TRUE(elsewhere.list().empty());
  ProgramRun list = runProgram(kUnbaler, {"--list", folder / "car.viv"}, headless());
  EXPECT_EQ(list.out, "      49        1 carp.txt\n      50        1 car.fce\n");
  EXPECT_EQ(list.err, "");
}

// -v names each member on stdout once it is packed, in the archive's order;
// one left out is not named, and a desktop run names none.
TEST(BalesmithProgram, VerboseNamesEachMemberAsItIsPacked) {
  ScratchFolder folder;
  folder.write("car.fce", "f");
  folder.write("carp.txt", "p");
  // Named like a member, a folder cannot be read: it is left out.
  std::filesystem::create_directory(folder.path() / "dash.fce");
  ProgramRun run = runProgram(kBalesmith, {"-v", folder.path().string()}, headless());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "carp.txt\ncar.fce\n");
  EXPECT_NE(run.err.find("dash.fce"), std::string::npos) << run.err;

  std::filesystem::remove(folder.path() / "dash.fce");
  run = runProgram(kBalesmith, {"--verbose", folder.path().string()}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "carp.txt\ncar.fce\n");

#ifndef _WIN32
  // Windows' boxes would share the one desktop of the tests that show windows.
  testing::ProgramOptions onTheDesktop = headless();
  onTheDesktop.setEnv["QT_QPA_PLATFORM"] = "offscreen";
  run = runProgram(kBalesmith, {"--desktop", "-v", folder.path().string()}, onTheDesktop);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
#endif
}

TEST(BalesmithProgram, NoMemberMeansNoArchiveAndOneLine) {
  ScratchFolder folder;
  folder.write("readme.txt", "x");
  ProgramRun run = runProgram(kBalesmith, {folder.path().string()}, headless());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.err.find("no catalogue member"), std::string::npos) << run.err;
  EXPECT_EQ(folder.list(), std::vector<std::string>{"readme.txt"});
}

// A script must be able to tell that car.viv lacks a file the folder has:
// the archive is written from the others, and the run ends as a failure.
TEST(BalesmithProgram, ProbeFailuresAreLinesAndTheRunEndsAsPartial) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;  // named like members, so they cannot be read
    std::vector<std::string> files;
    std::string lastLine;
  };
  const Case cases[] = {
      {"one left out",
       {"car.fce"},
       {"dash.fce"},
       "balesmith: 1 catalogue file could not be read and was left out\n"},
      {"two left out, nothing else there",
       {"car.fce", "uk.tga"},
       {},
       "balesmith: 2 catalogue files could not be read and were left out\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const std::string& name : c.folders) std::filesystem::create_directory(folder / name);
    for (const std::string& name : c.files) folder.write(name, "d");
    ProgramRun run = runProgram(kBalesmith, {folder.path().string()}, headless());
    EXPECT_EQ(run.exitStatus, 1) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("balesmith: Error # 75 : Path/File access error: " +
                           testing::shownPath(folder / "car.fce")),
              std::string::npos)
        << run.err;
    ASSERT_GE(run.err.size(), c.lastLine.size());
    EXPECT_EQ(run.err.substr(run.err.size() - c.lastLine.size()), c.lastLine) << c.what;
    EXPECT_EQ(folder.exists("car.viv"), !c.files.empty()) << c.what;
  }
}

// A car.viv is replaced only where each of its members lives on: packed
// into the new one, or in a file of its name in the folder. A member that
// would be lost refuses the run before anything is written; one outside the
// catalogue that lies in its file is named as left out.
TEST(BalesmithProgram, AnOldArchiveIsReplacedOnlyWhereNoneOfItsMembersIsLost) {
  const std::vector<testing::TestMember> car = {{"carp.txt", "made-up text"},
                                                {"fedata.eng", "made-up engine"},
                                                {"car.fce", "made-up shape"},
                                                {"dash.fce", "made-up dash"},
                                                {"uk.tga", "made-up flag"}};
  const std::string fiveMembers = testing::archiveBytes(car);
  std::string cutShort = fiveMembers.substr(0, 30);
  struct Case {
    const char* what;
    std::string oldArchive;
    std::vector<std::string> files;  // besides carp.txt, edited
    std::string line;                // on stderr; "" for none
    bool replaced;
  };
  const std::string sub = std::string("sub") + kSeparator + "car.fce";
  const Case cases[] = {
      {"the others nowhere",
       fiveMembers,
       {},
       "Error # 58 : File already exists: @car.viv (4 of its members are in no file here and "
       "would be lost: fedata.eng, car.fce, dash.fce and 1 more; take it apart first, or move it "
       "away)",
       false},
      {"one nowhere",
       fiveMembers,
       {"fedata.eng", "car.fce", "dash.fce"},
       "Error # 58 : File already exists: @car.viv (1 of its members is in no file here and would "
       "be lost: uk.tga; take it apart first, or move it away)",
       false},
      {"taken apart first", fiveMembers, {"fedata.eng", "car.fce", "dash.fce", "uk.tga"}, "", true},
      {"members outside the catalogue in their files",
       testing::archiveBytes({{"carp.txt", "old"}, {"readme.txt", "r"}, {sub, "s"}}),
       {"readme.txt", sub},
       "left out, not in the catalogue: readme.txt and " + testing::shownPath(sub),
       true},
      {"a member outside the catalogue nowhere",
       testing::archiveBytes({{"carp.txt", "old"}, {"readme.txt", "r"}, {sub, "s"}}),
       {"readme.txt"},
       "Error # 58 : File already exists: @car.viv (1 of its members is in no file here and would "
       "be lost: " +
           testing::shownPath(sub) + "; take it apart first, or move it away)",
       false},
      {"a member no file could hold",
       testing::archiveBytes({{"carp.txt", "old"}, {"../carp.txt", "x"}, {"car.viv", "y"}}),
       {},
       "Error # 58 : File already exists: @car.viv (2 of its members are in no file here and would "
       "be lost: ../carp.txt and car.viv; take it apart first, or move it away)",
       false},
      {"no archive at all", "made-up notes", {}, "", true},
      {"an archive cut short", cutShort, {}, "", true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    folder.write("car.viv", c.oldArchive);
    folder.write("carp.txt", "edited text");
    for (const std::string& file : c.files) folder.write(file, "kept " + file);
    std::vector<std::string> before = folder.list();
    ProgramRun run = runProgram(kBalesmith, {folder / "carp.txt"}, headless());
    std::string line = c.line;
    if (std::size_t at = line.find('@'); at != std::string::npos) {
      line.replace(at, 1, testing::shownPath(folder.path().string() + kSeparator));
    }
    EXPECT_EQ(run.err, line.empty() ? "" : "balesmith: " + line + "\n") << c.what;
    EXPECT_EQ(run.exitStatus, c.replaced ? 0 : 1) << c.what;
    EXPECT_EQ(folder.list(), before) << c.what;
    if (c.replaced) {
      ProgramRun list = runProgram(kUnbaler, {"--list", folder / "car.viv"}, headless());
      EXPECT_NE(list.out.find(" carp.txt\n"), std::string::npos) << c.what << ": " << list.out;
      EXPECT_EQ(list.err, "") << c.what;
    } else {
      EXPECT_EQ(folder.read("car.viv"), c.oldArchive) << c.what;
    }
  }

#ifndef _WIN32
  // An old car.viv of two names lives on under the other one.
  ScratchFolder folder;
  ScratchFolder elsewhere;
  folder.write("car.viv", fiveMembers);
  folder.write("carp.txt", "edited text");
  std::filesystem::create_hard_link(folder / "car.viv", elsewhere / "kept.viv");
  ProgramRun run = runProgram(kBalesmith, {folder / "carp.txt"}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(elsewhere.read("kept.viv"), fiveMembers);
  EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"carp.txt", "edited text"}}));
#endif
}

#ifndef _WIN32  // a folder that tells letter case apart
// Members stored in capitals come apart under those names; the rebuild finds
// them all the same, packs them under the catalogue's names, says which
// file it took, and replaces the old archive, whose members all live on.
TEST(BalesmithProgram, MembersTakenApartInCapitalsAreRebuiltWhole) {
  ScratchFolder folder;
  folder.write("car.viv",
               testing::archiveBytes({{"CARP.TXT", "made-up text"}, {"CAR.FCE", "made-up shape"}}));
  ProgramRun take = runProgram(kUnbaler, {folder / "car.viv"}, headless());
  ASSERT_EQ(take.exitStatus, 0) << take.err;
  folder.write("CARP.TXT", "edited text");
  ProgramRun build = runProgram(kBalesmith, {"-v", folder.path().string()}, headless());
  EXPECT_EQ(build.exitStatus, 0) << build.err;
  EXPECT_EQ(build.out, "carp.txt from CARP.TXT\ncar.fce from CAR.FCE\n");
  EXPECT_EQ(build.err, "balesmith: " + (folder / "CARP.TXT") +
                           " is taken as carp.txt\nbalesmith: " + (folder / "CAR.FCE") +
                           " is taken as car.fce\n");
  EXPECT_EQ(folder.read("car.viv"),
            testing::archiveBytes({{"carp.txt", "edited text"}, {"car.fce", "made-up shape"}}));
}
#endif  // _WIN32

#ifndef _WIN32  // Windows refuses such a folder name itself
TEST(BalesmithProgram, AHostileFolderNameIsEscapedOnItsLines) {
  ScratchFolder scratch;
  const std::string folder = scratch / "cars\x1b]0;owned\a\nforged";
  const std::string shown = scratch / "cars\\033]0;owned\\a\\nforged";
  std::filesystem::create_directories(folder + "/car.fce");
  ProgramRun run = runProgram(kBalesmith, {folder}, headless());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "balesmith: Error # 75 : Path/File access error: " + shown +
                         "/car.fce\n"
                         "balesmith: no catalogue member in " +
                         shown +
                         "/; no archive written\n"
                         "balesmith: 1 catalogue file could not be read and was left out\n");
}
#endif  // _WIN32

TEST(BalesmithProgram, FailuresAndUsageGiveTheirStatus) {
  ScratchFolder folder;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string inErr;
  };
  const Case cases[] = {
      {{folder / "missing.fce"}, 1, "balesmith: Error # 53 : File not found: "},
      {{"--lost", "x"}, 2, "unknown option '--lost'"},
      {{"--list"}, 2, "--list needs a path"},
      {{"--bogus"},
       2,
       "balesmith: unknown option '--bogus'\nTry 'balesmith --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = runProgram(kBalesmith, c.arguments, headless());
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments[0];
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
  }
  EXPECT_TRUE(folder.list().empty());
  EXPECT_EQ(runProgram(kBalesmith, {"--version"}, headless()).out.rfind("balesmith ", 0), 0u);
}

#ifndef _WIN32  // POSIX faults
// "l2/.." is the folder the kernel reaches through the link.
TEST(BalesmithProgram, AFolderThroughALinkAndUpIsTakenAsTheKernelTakesIt) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() / "elsewhere/sub");
  std::filesystem::create_directory_symlink(folder / "elsewhere/sub", folder.path() / "l2");
  folder.write("elsewhere/uk.tga", "there");
  folder.write("uk.tga", "lexical");
  ProgramRun run = runProgram(kBalesmith, {"l2/.."}, headless(folder.path().string()));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.read("elsewhere/car.viv"), testing::archiveBytes({{"uk.tga", "there"}}));
  EXPECT_FALSE(folder.exists("car.viv"));
}

// A catalogue name whose link leads nowhere is a member the user meant to
// give: it gets its line and counts as left out. A name with no entry at
// all is no member, and silent.
TEST(BalesmithProgram, ALinkToNothingIsReportedAndLeftOutAnAbsentNameIsSilent) {
  struct Case {
    const char* what;
    bool dangling;
    int status;
    std::string err;  // with FOLDER for the folder's path
  };
  const Case cases[] = {
      {"a link to nothing", true, 1,
       "balesmith: Error # 53 : File not found: FOLDER/dash00.tga\n"
       "balesmith: 1 catalogue file could not be read and was left out\n"},
      {"no entry", false, 0, ""},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("uk.tga", "uk");
    if (c.dangling) std::filesystem::create_symlink(folder / "gone.tga", folder / "dash00.tga");
    ProgramRun run = runProgram(kBalesmith, {folder.path().string()}, headless());
    EXPECT_EQ(run.exitStatus, c.status) << c.what;
    std::string err = c.err;
    if (std::size_t at = err.find("FOLDER"); at != std::string::npos) {
      err.replace(at, 6, folder.path().string());
    }
    EXPECT_EQ(run.err, err) << c.what;
    EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"uk.tga", "uk"}})) << c.what;
  }
}

// A set-uid or set-gid car.viv of root's keeps its permission bits, not
// those: the new archive is no program anybody gave them to.
TEST(BalesmithProgram, SetIdBitsDoNotPassToTheNewArchive) {
  for (mode_t mode : {04755, 02755}) {
    ScratchFolder folder;
    folder.write("uk.tga", "uk");
    folder.write("car.viv", "the old archive");
    ASSERT_EQ(::chmod((folder / "car.viv").c_str(), mode), 0);
    ProgramRun run = runProgram(kBalesmith, {folder.path().string()}, headless());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(::stat((folder / "car.viv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << std::oct << mode;
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"uk.tga", "uk"}}));
  }
}

// A name's shape proves nothing: files that look like a run's temporaries,
// a user's own or another user's, however old, stay where balesmith writes.
TEST(BalesmithProgram, FilesNamedLikeTemporariesAreNeverRemoved) {
  ScratchFolder folder;
  folder.write("uk.tga", "uk");
  folder.write("car.viv", "the old archive");
  folder.write(".bale-mynotes1", "my notes");
  folder.write(".bale-Other123", "another user's");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder / ".bale-Other123").c_str(), 4321, 4321), 0);
  }
  auto minuteAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const std::string& name : folder.list()) {
    std::filesystem::last_write_time(folder.path() / name, minuteAgo);
  }
  ProgramRun run = runProgram(kBalesmith, {folder.path().string()}, headless());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(folder.list(),
            (std::vector<std::string>{".bale-Other123", ".bale-mynotes1", "car.viv", "uk.tga"}));
  EXPECT_EQ(folder.read(".bale-mynotes1"), "my notes");
  EXPECT_EQ(folder.read(".bale-Other123"), "another user's");
}

// car.viv replaces a file the user made. A power cut at any moment must not
// leave the name on bytes, an owner or a mode that never reached the disk:
// the owner and mode are set first, then the file is synced, then named,
// then the folder is synced. Seen in the calls the real program makes.
TEST(BalesmithProgram, TheArchiveTakesOwnerAndModeThenSyncThenNameThenFolderSync) {
  // A fixed command line of the test's own.
  // NOLINTNEXTLINE(bugprone-command-processor)
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  for (bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing car.viv" : "a new car.viv");
    ScratchFolder folder;
    if (replacing) {
      folder.write("car.viv", "the old archive");
      ASSERT_EQ(::chmod((folder / "car.viv").c_str(), 0640), 0);
    }
    folder.write("uk.tga", "uk");
    ScratchFolder trace;
    // LeakSanitizer cannot work under ptrace, and the sanitizer build would
    // abort at exit; its leak checks run in every other test. -y names the
    // file behind each descriptor, which tells the folder from the file.
    std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
        std::string("strace -f -qq -y -o ") + (trace / "calls") +
        " -e trace=fsync,fdatasync,syncfs,sync_file_range,linkat,renameat,renameat2,rename,"
        "fchown,fchmod,fchownat,fchmodat " +
        kBalesmith + " " + folder.path().string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);  // NOLINT(bugprone-command-processor): made here
    EXPECT_EQ(folder.read("car.viv"), testing::archiveBytes({{"uk.tga", "uk"}}));
    const std::string calls = trace.read("calls");

    // Each call as its name and the file its first argument stands for.
    struct Call {
      std::string name;
      std::string on;
      std::string line;
    };
    std::vector<Call> seen;
    std::istringstream lines(calls);
    for (std::string line; std::getline(lines, line);) {
      std::size_t start = line.find_first_not_of("0123456789 ");
      std::size_t open = line.find('(', start);
      if (start == std::string::npos || open == std::string::npos) continue;
      std::size_t from = line.find('<', open);
      std::size_t to = line.find('>', from);
      std::string on = from == std::string::npos || to == std::string::npos
                           ? std::string()
                           : line.substr(from + 1, to - from - 1);
      seen.push_back({line.substr(start, open - start), on, line});
    }
    const std::string folderPath = folder.path().string();
    auto index = [&](auto&& matches) {
      for (std::size_t i = 0; i < seen.size(); ++i) {
        if (matches(seen[i])) return i;
      }
      return seen.size();
    };
    auto isSync = [](const Call& c) { return c.name == "fsync" || c.name == "fdatasync"; };
    std::size_t fileSynced = index([&](const Call& c) { return isSync(c) && c.on != folderPath; });
    std::size_t named = index([](const Call& c) {
      return c.name != "fchown" && c.name != "fchmod" && c.name.find("sync") == std::string::npos &&
             c.line.find(", \"car.viv\"") != std::string::npos;
    });
    std::size_t folderSynced =
        index([&](const Call& c) { return isSync(c) && c.on == folderPath; });
    ASSERT_LT(fileSynced, seen.size()) << calls;
    ASSERT_LT(named, seen.size()) << calls;
    ASSERT_LT(folderSynced, seen.size()) << "the folder is never synced\n" << calls;
    EXPECT_LT(fileSynced, named) << calls;
    EXPECT_LT(named, folderSynced) << calls;
    std::size_t modes = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].name.rfind("fchown", 0) != 0 && seen[i].name.rfind("fchmod", 0) != 0) continue;
      ++modes;
      EXPECT_LT(i, fileSynced) << "set after the sync: " << seen[i].line << "\n" << calls;
    }
    if (replacing) {
      EXPECT_GE(modes, 1u) << "the old archive's mode was not passed on\n" << calls;
      struct stat info {};
      ASSERT_EQ(::stat((folder / "car.viv").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
  }
}

// Root builds in a folder that an ordinary user owns, and that user has
// linked catalogue names to root's secrets: one private to root, one that
// root's own group may read, one that a supplementary group of root's may
// read. Neither root's rights nor its groups may carry those bytes into a
// car.viv in that user's folder. What the user could read, their own
// private file and what their link to a public file leads to, is taken.
TEST(BalesmithProgram, RootReadsAnotherUsersFolderOnlyAsThatUserCould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to build in another user's folder";
  constexpr uid_t kOwner = 4321;       // made up: no entry, so no groups either
  constexpr gid_t kRootsOther = 4000;  // a supplementary group of the run's
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  struct Made {
    std::string path;
    mode_t mode;
    uid_t owner;
    gid_t group;
  };
  const Made folders[] = {{scratch / "cars", 0755, kOwner, 0},
                          {scratch / "secret", 0700, 0, 0},
                          {scratch / "group", 0750, 0, 0},
                          {scratch / "other", 0750, 0, kRootsOther},
                          {scratch / "public", 0755, 0, 0}};
  const Made files[] = {{scratch / "secret/key", 0600, 0, 0},
                        {scratch / "group/key", 0640, 0, 0},
                        {scratch / "other/key", 0640, 0, kRootsOther},
                        {scratch / "public/texture", 0644, 0, 0},
                        {scratch / "cars/uk.tga", 0600, kOwner, 0}};
  for (const Made& m : folders) std::filesystem::create_directory(m.path);
  for (const Made& m : files) testing::writeFile(m.path, "bytes of " + m.path);
  for (const auto* made : {&folders, &files}) {
    for (const Made& m : *made) {
      ASSERT_EQ(::chown(m.path.c_str(), m.owner, m.group), 0);
      ASSERT_EQ(::chmod(m.path.c_str(), m.mode), 0);
    }
  }
  const std::pair<const char*, const char*> links[] = {{"car.fce", "secret/key"},
                                                       {"dash.fce", "group/key"},
                                                       {"dash00.tga", "other/key"},
                                                       {"carp.txt", "public/texture"}};
  for (const auto& [name, target] : links) {
    std::filesystem::create_symlink(scratch / target, scratch / ("cars/" + std::string(name)));
  }

  // The run holds a supplementary group, as a root shell often does.
  int status = testing::inChild([&] {
    if (::setgroups(1, &kRootsOther) != 0) return 125;
    ProgramRun run = runProgram(kBalesmith, {scratch / "cars"}, headless());
    testing::writeFile(scratch / "err", run.err);
    return run.exitStatus;
  });
  EXPECT_EQ(status, 1);
  std::string expected;
  for (const char* refused : {"car.fce", "dash.fce", "dash00.tga"}) {
    expected += "balesmith: Error # 70 : Permission denied: " +
                (scratch / ("cars/" + std::string(refused))) + "\n";
  }
  expected += "balesmith: 3 catalogue files could not be read and were left out\n";
  EXPECT_EQ(testing::readFile(scratch / "err"), expected);
  EXPECT_EQ(testing::readFile(scratch / "cars/car.viv"),
            testing::archiveBytes({{"carp.txt", "bytes of " + (scratch / "public/texture")},
                                   {"uk.tga", "bytes of " + (scratch / "cars/uk.tga")}}));
}

// The owner's rights are the owner's whole rights: a group the system gives
// that user still grants what it grants them.
TEST(BalesmithProgram, RootReadingAsTheOwnerKeepsTheOwnersGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to build in another user's folder";
  const passwd* daemon = ::getpwnam("daemon");
  if (!daemon || daemon->pw_gid == 0) GTEST_SKIP() << "no system user daemon with its own group";
  const uid_t owner = daemon->pw_uid;
  const gid_t group = daemon->pw_gid;
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  for (const char* made : {"cars", "theirs", "roots"})
    std::filesystem::create_directory(scratch / made);
  testing::writeFile(scratch / "theirs/key", "for the owner's group");
  testing::writeFile(scratch / "roots/key", "for root's group");
  const std::tuple<std::string, uid_t, gid_t, mode_t> owners[] = {
      {scratch / "cars", owner, group, 0755},   {scratch / "theirs", 0, group, 0750},
      {scratch / "theirs/key", 0, group, 0640}, {scratch / "roots", 0, 0, 0750},
      {scratch / "roots/key", 0, 0, 0640},
  };
  for (const auto& [path, uid, gid, mode] : owners) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  std::filesystem::create_symlink(scratch / "theirs/key", scratch / "cars/dash.fce");
  std::filesystem::create_symlink(scratch / "roots/key", scratch / "cars/car.fce");
  ProgramRun run = runProgram(kBalesmith, {scratch / "cars"}, headless());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "balesmith: Error # 70 : Permission denied: " + (scratch / "cars/car.fce") +
                         "\nbalesmith: 1 catalogue file could not be read and was left out\n");
  EXPECT_EQ(testing::readFile(scratch / "cars/car.viv"),
            testing::archiveBytes({{"dash.fce", "for the owner's group"}}));
}

// Root builds in a folder that others may write too: its own of mode 1777,
// 0777 or 2775, or a user's of mode 2775. A member of the group, neither
// the runner nor the folder's owner, places links there and a car.viv of
// their own. Each link is followed with the rights of whoever placed it,
// a link on the way included, and each on by its own placer's, also after
// one of root's: what that user could not read stays out, and the new
// car.viv, which holds bytes they may not read, is the run's own, made as
// any new file of root's. The folder owner's own link leads where its
// owner may read.
TEST(BalesmithProgram, ALinkIsFollowedWithTheRightsOfWhoeverPlacedIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users and build in their folders";
  testing::SystemUsers users(3);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t placer = users.user(0);
  const uid_t second = users.user(1);
  const uid_t owner = users.user(2);
  const gid_t share = users.group();
  struct Case {
    const char* what;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
  };
  const Case cases[] = {
      {"root's, 1777", 0, 0, 01777},
      {"root's, 0777", 0, 0, 0777},
      {"root's, 2775 for the group", 0, share, 02775},
      {"a user's, 2775 for the group", owner, share, 02775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ::chmod(scratch.path().c_str(), 0755);
    const std::string cars = scratch / "cars";
    struct Made {
      std::string path;
      uid_t owner;
      gid_t group;
      mode_t mode;
      const char* bytes;  // none: a folder
    };
    const Made made[] = {
        {cars, c.folderOwner, c.folderGroup, c.folderMode, nullptr},
        {scratch / "secret", 0, 0, 0711, nullptr},
        {scratch / "secret/key", 0, 0, 0600, "root-only bytes"},
        {scratch / "owners", owner, share, 0700, nullptr},
        {scratch / "owners/key", owner, share, 0600, "the owner's key"},
        {scratch / "public", 0, 0, 0755, nullptr},
        {scratch / "public/texture", 0, 0, 0644, "public texture"},
        {scratch / "placers", placer, share, 0700, nullptr},
        {scratch / "placers/own", placer, share, 0600, "the placer's own"},
        {scratch / "seconds", second, share, 0755, nullptr},
        {cars + "/uk.tga", c.folderOwner, c.folderGroup, 0600, "uk"},
    };
    for (const Made& m : made) {
      if (m.bytes) {
        testing::writeFile(m.path, m.bytes);
      } else {
        std::filesystem::create_directory(m.path);
      }
      ASSERT_EQ(::chown(m.path.c_str(), m.owner, m.group), 0) << m.path;
      ASSERT_EQ(::chmod(m.path.c_str(), m.mode), 0) << m.path;
    }
    // Each link placed by its owner, who may write where it lies.
    auto place = [&](uid_t who, const std::vector<std::pair<std::string, std::string>>& links) {
      return testing::asUser(who, share, [&] {
        for (const auto& [target, name] : links) {
          if (::symlink(target.c_str(), name.c_str()) != 0) return 1;
        }
        return 0;
      });
    };
    ASSERT_EQ(place(second, {{scratch / "public/texture", scratch / "seconds/texture"},
                             {scratch / "placers/own", scratch / "seconds/placers"},
                             {scratch / "public", scratch / "seconds/pub"},
                             {scratch / "secret/key", scratch / "seconds/secret"}}),
              0);
    ASSERT_EQ(place(placer, {{scratch / "secret/key", cars + "/carp.txt"},
                             {scratch / "owners/key", cars + "/fedata.eng"},
                             {scratch / "public/texture", cars + "/dash00.tga"},
                             {scratch / "seconds/texture", cars + "/car.fce"},
                             {scratch / "seconds/pub/texture", cars + "/car1.fce"},
                             {scratch / "seconds/placers", cars + "/dash.fce"}}),
              0);
    // Root's link leads on to a link of the second user's.
    std::filesystem::create_symlink(scratch / "seconds/secret", cars + "/fedata.ger");
    ASSERT_EQ(testing::asUser(placer, share,
                              [&] {
                                testing::writeFile(cars + "/car.viv", "the placer's archive");
                                return 0;
                              }),
              0);
    const std::string ownersKey = c.folderOwner == 0 ? "secret/key" : "owners/key";
    if (c.folderOwner == 0) {
      std::filesystem::create_symlink(scratch / ownersKey, cars + "/fedata.fre");
    } else {
      ASSERT_EQ(place(owner, {{scratch / ownersKey, cars + "/fedata.fre"}}), 0);
    }

    ProgramRun run = runProgram(kBalesmith, {cars}, headless());
    EXPECT_EQ(run.exitStatus, 1);
    std::string expected;
    for (const char* refused : {"carp.txt", "fedata.eng", "dash.fce", "fedata.ger"}) {
      expected += "balesmith: Error # 70 : Permission denied: " + cars + "/" + refused + "\n";
    }
    expected += "balesmith: 4 catalogue files could not be read and were left out\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(testing::readFile(cars + "/car.viv"),
              testing::archiveBytes({{"car.fce", "public texture"},
                                     {"car1.fce", "public texture"},
                                     {"dash00.tga", "public texture"},
                                     {"uk.tga", "uk"},
                                     {"fedata.fre", testing::readFile(scratch / ownersKey)}}));
    struct stat archive {};
    ASSERT_EQ(::stat((cars + "/car.viv").c_str(), &archive), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(archive.st_uid, 0u);
    EXPECT_EQ(archive.st_gid, c.folderGroup);
    // Its private members shut out the folder's group and the others.
    EXPECT_EQ(archive.st_mode & 07777, 0666 & ~mask & ~mode_t{044});
  }
}

// A root process waits with its current directory in a folder behind one
// of mode 0700, where root keeps notes that anyone who got there could
// read. A co-writer, who cannot get there, links a member into that
// process's /proc/PID/cwd; root links one there too. Root's run, in the
// co-writer's own folder, in root's of mode 1777 and in a user's of mode
// 2775, packs neither: the placer's rights hold none of root's powers, and
// no member is read through a link of /proc's, whoever placed it.
TEST(BalesmithProgram, NoMemberIsReadThroughAnotherProcesssFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users and build in their folders";
  testing::SystemUsers users(2);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t coWriter = users.user(0);
  const uid_t owner = users.user(1);
  const gid_t share = users.group();
  struct Case {
    const char* what;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
  };
  const Case cases[] = {
      {"the co-writer's own, 0755", coWriter, share, 0755},
      {"root's, 1777", 0, 0, 01777},
      {"a user's, 2775 for the group", owner, share, 02775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ::chmod(scratch.path().c_str(), 0755);
    std::filesystem::create_directories(scratch.path() / "private/inner");
    ::chmod((scratch / "private").c_str(), 0700);
    testing::writeFile(scratch / "private/inner/notes.txt", "root's notes");
    ::chmod((scratch / "private/inner/notes.txt").c_str(), 0644);
    testing::WaitingProcess root(scratch / "private/inner");
    ASSERT_GT(root.pid(), 0);
    const std::string cars = scratch / "cars";
    std::filesystem::create_directory(cars);
    testing::writeFile(cars + "/uk.tga", "uk");
    for (const std::string& made : {cars, cars + "/uk.tga"}) {
      ASSERT_EQ(::chown(made.c_str(), c.folderOwner, c.folderGroup), 0);
    }
    ASSERT_EQ(::chmod(cars.c_str(), c.folderMode), 0);
    const std::string notes = root.throughCwd("notes.txt");
    ASSERT_EQ(testing::asUser(coWriter, share,
                              [&] {
                                if (::symlink(notes.c_str(), (cars + "/carp.txt").c_str()) != 0) {
                                  return 2;
                                }
                                int fd = ::open((cars + "/carp.txt").c_str(), O_RDONLY);
                                return fd < 0 ? 0 : 1;  // their own cat is refused
                              }),
              0);
    std::filesystem::create_symlink(notes, cars + "/car.fce");

    ProgramRun run = runProgram(kBalesmith, {cars}, headless());
    EXPECT_EQ(run.exitStatus, 1);
    std::string expected;
    for (const char* refused : {"carp.txt", "car.fce"}) {
      expected += "balesmith: Error # 70 : Permission denied: " + cars + "/" + refused + "\n";
    }
    expected += "balesmith: 2 catalogue files could not be read and were left out\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(testing::readFile(cars + "/car.viv"), testing::archiveBytes({{"uk.tga", "uk"}}));
  }
}

// Nobody may read a member's bytes in car.viv who could not read them in
// the member, by its mode, group and access control list together, nor
// who could not read the old car.viv, whose list comes with its mode. A
// co-writer's hard link to a file of root's that they may not read (as the
// kernel allows where fs.protected_hardlinks is 0, set here for the link
// alone) packs bytes only root may read; a user some list shuts out stays
// shut out; a member its group alone may read leaves car.viv to that group.
TEST(BalesmithProgram, NobodyReadsTheArchiveWhoCouldNotReadAMemberOrTheOldArchive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users and lists";
  // A fixed command line of the test's own.
  // NOLINTNEXTLINE(bugprone-command-processor)
  if (std::system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setfacl (acl)";
  testing::SystemUsers users(3);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t coWriter = users.user(0);
  const uid_t eve = users.user(1);
  const uid_t owner = users.user(2);
  const gid_t share = users.group();
  constexpr uid_t kOutsider = 65534;  // in none of the test's groups
  const std::string shutsEveOut = "u:" + std::to_string(eve) + ":---";
  const testing::ProgramCopy balesmith(kBalesmith);  // one the users may reach
  struct Placed {
    const char* name;
    uid_t owner;
    mode_t mode;
    std::string list;  // for setfacl -m, where there is one
  };
  struct Case {
    const char* what;
    uid_t runner;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    std::vector<Placed> placed;  // car.viv, where there is one, is the old archive
    bool linksRootsKey;          // the co-writer's hard link car.fce to root's private key
    std::vector<std::pair<uid_t, bool>> reads;  // who may read car.viv afterwards
  };
  const Case cases[] = {
      {"a co-writer's hard link in root's 1777 folder",
       0,
       0,
       0,
       01777,
       {{"uk.tga", 0, 0644, ""}},
       true,
       {{coWriter, false}, {eve, false}, {kOutsider, false}}},
      {"root's old car.viv shuts one user out",
       0,
       0,
       0,
       0755,
       {{"car.fce", 0, 0644, ""}, {"car.viv", 0, 0644, shutsEveOut}},
       false,
       {{coWriter, true}, {eve, false}, {kOutsider, true}}},
      {"a co-writer's old car.viv, their own alone, in root's 1777 folder",
       0,
       0,
       0,
       01777,
       {{"car.fce", 0, 0644, ""}, {"car.viv", coWriter, 0600, ""}},
       false,
       {{coWriter, false}, {eve, false}, {kOutsider, false}}},
      {"a user's own old car.viv shuts one user out",
       owner,
       owner,
       share,
       0755,
       {{"car.fce", owner, 0644, ""}, {"car.viv", owner, 0644, shutsEveOut}},
       false,
       {{coWriter, true}, {eve, false}, {kOutsider, true}}},
      {"a member shuts one user out",
       0,
       0,
       0,
       0755,
       {{"car.fce", 0, 0644, shutsEveOut}, {"uk.tga", 0, 0644, ""}},
       false,
       {{coWriter, true}, {eve, false}, {kOutsider, true}}},
      {"a member its group alone may read, in a user's 2775 folder",
       0,
       owner,
       share,
       02775,
       {{"car.fce", owner, 0640, ""}, {"uk.tga", owner, 0644, ""}},
       false,
       {{coWriter, true}, {eve, true}, {kOutsider, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string cars =
        testing::sharedFolder(scratch, "cars", c.folderOwner, c.folderGroup, c.folderMode);
    std::vector<testing::TestMember> members;
    for (const Placed& p : c.placed) {
      const std::string path = cars + "/" + p.name;
      testing::writeFile(path, std::string("bytes of ") + p.name);
      ASSERT_EQ(::chown(path.c_str(), p.owner, c.folderGroup), 0);
      ASSERT_EQ(::chmod(path.c_str(), p.mode), 0);
      if (!p.list.empty()) {
        // NOLINTNEXTLINE(bugprone-command-processor): the test's own command line
        ASSERT_EQ(std::system(("setfacl -m " + p.list + " " + path).c_str()), 0);
      }
      if (std::string(p.name) != "car.viv") {
        members.push_back({p.name, std::string("bytes of ") + p.name});
      }
    }
    if (c.linksRootsKey) {
      std::filesystem::create_directory(scratch / "roots");
      ::chmod((scratch / "roots").c_str(), 0711);
      testing::writeFile(scratch / "roots/key", "root's private key");
      ::chmod((scratch / "roots/key").c_str(), 0600);
      ASSERT_EQ(testing::withProtectedHardLinks(false,
                                                [&] {
                                                  return testing::asUser(coWriter, share, [&] {
                                                    return ::link((scratch / "roots/key").c_str(),
                                                                  (cars + "/car.fce").c_str());
                                                  });
                                                }),
                0);
      members.insert(members.begin(), {"car.fce", "root's private key"});
    }
    auto build = [&] { return runProgram(balesmith.path(), {cars}, headless()).exitStatus; };
    ASSERT_EQ(c.runner == 0 ? build() : testing::asUser(c.runner, share, build), 0);
    EXPECT_EQ(testing::readFile(cars + "/car.viv"), testing::archiveBytes(members));
    for (const auto& [user, reads] : c.reads) {
      int opened = testing::asUser(user, user == kOutsider ? kOutsider : share, [&] {
        int fd = ::open((cars + "/car.viv").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        ::close(fd);
        return 1;
      });
      EXPECT_EQ(opened, reads ? 1 : 0) << "user " << user;
    }
  }
}

// An ordinary user cannot take another's rights: in their own folder, which
// their group may write, a link another member placed is refused, even one
// to a file anyone may read.
TEST(BalesmithProgram, ALinkWhoseOwnersRightsCannotBeTakenIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make users";
  testing::SystemUsers users(2);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t runner = users.user(0);
  const uid_t placer = users.user(1);
  ScratchFolder scratch;
  const std::string cars = testing::sharedFolder(scratch, "cars", runner, users.group(), 02775);
  testing::writeFile(scratch / "texture", "public texture");
  const testing::ProgramCopy balesmith(kBalesmith);
  ASSERT_EQ(
      testing::asUser(
          placer, users.group(),
          [&] { return ::symlink((scratch / "texture").c_str(), (cars + "/uk.tga").c_str()); }),
      0);
  ASSERT_EQ(testing::asUser(runner, users.group(),
                            [&] {
                              testing::writeFile(cars + "/car.fce", "mine");
                              ProgramRun run = runProgram(balesmith.path(), {cars}, headless());
                              testing::writeFile(cars + "/err", run.err);
                              return run.exitStatus;
                            }),
            1);
  EXPECT_EQ(testing::readFile(cars + "/err"),
            "balesmith: Error # 70 : Permission denied: " + cars +
                "/uk.tga\nbalesmith: 1 catalogue file could not be read and was left out\n");
  EXPECT_EQ(testing::readFile(cars + "/car.viv"), testing::archiveBytes({{"car.fce", "mine"}}));
}

// Root, in a folder whose parent an ordinary user may write. That user
// swaps the current folder's name with a link to a third folder, over and
// over, while root runs both programs on relative paths. They are taken
// from the current folder itself, never from its name: every run works
// there, and nothing in the third folder is read or written.
TEST(RelativePaths, AreTakenFromTheCurrentFolderNeverFromItsName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the swapping to an ordinary user";
  ScratchFolder scratch;
  const std::string parent = scratch / "parent";
  const std::string current = parent + "/current";
  const std::string third = scratch / "third";
  for (const std::string& made : {parent, current, third}) {
    std::filesystem::create_directory(made);
  }
  ::chmod(parent.c_str(), 0777);
  ::chmod(scratch.path().c_str(), 0755);
  std::filesystem::create_directory_symlink(third, parent + "/link");
  const std::string archive = testing::archiveBytes({{"x.txt", "member"}});
  for (const std::string& folder : {current, third}) {
    testing::writeFile(folder + "/a.viv", archive);
    testing::writeFile(folder + "/uk.tga", "uk");
  }
  testing::writeFile(third + "/car.viv", "the third folder's archive");
  auto contents = [](const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
      files.emplace_back(item.path().filename(), testing::readFile(item.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto thirdBefore = contents(third);

  int here = ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(here, 0);
  testing::NameSwapper swapper(current, parent + "/link");
  ASSERT_TRUE(swapper.started());
  const std::pair<std::string, std::vector<std::string>> commands[] = {
      {kBalesmith, {"."}}, {kUnbaler, {"a.viv"}}, {kUnbaler, {"--list", "a.viv"}}};
  int swapsSeen = 0;
  int runs = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each command twice at least, however long a loaded machine takes.
  for (; runs < 300 && (runs < 6 || std::chrono::steady_clock::now() < deadline); ++runs) {
    const auto& [program, arguments] = commands[runs % 3];
    testing::ProgramOptions options = headless();
    options.folderDescriptor = here;
    ProgramRun run = runProgram(program, arguments, options);
    ASSERT_EQ(run.exitStatus, 0) << arguments[0] << ", run " << runs << ": " << run.err;
    if (std::filesystem::is_symlink(current)) ++swapsSeen;
    ASSERT_EQ(contents(third), thirdBefore) << "after run " << runs;
  }
  swapper.stop();
  EXPECT_GT(swapsSeen, 0) << "the names were never seen swapped; the test proved nothing";
  const std::string self = "/proc/self/fd/" + std::to_string(here);
  EXPECT_EQ(testing::readFile(self + "/x.txt"), "member");
  EXPECT_EQ(testing::readFile(self + "/car.viv"), testing::archiveBytes({{"uk.tga", "uk"}}));
  ::close(here);
}

// A current folder whose path is longer than any path the kernel takes
// (PATH_MAX, 4,096 bytes): both programs and the listing work there on
// relative paths, as the kernel resolves those from the folder itself.
TEST(RelativePaths, WorkInACurrentFolderDeeperThanAnyPath) {
  ScratchFolder scratch;
  const std::string component(200, 'd');
  // Every level held open, so that the folders can be made, used and
  // removed without ever naming the deepest by its whole path.
  struct Levels {
    std::vector<int> fds;
    ~Levels() {
      for (std::size_t i = fds.size(); i-- > 1;) {
        if (DIR* entries = ::fdopendir(::dup(fds[i]))) {
          while (dirent* entry = ::readdir(entries)) {
            if (entry->d_type != DT_DIR) ::unlinkat(fds[i], entry->d_name, 0);
          }
          ::closedir(entries);
        }
        ::close(fds[i]);
      }
      for (std::size_t i = fds.size(); i-- > 1;) {
        ::unlinkat(fds[i - 1], std::string(200, 'd').c_str(), AT_REMOVEDIR);
      }
      if (!fds.empty()) ::close(fds[0]);
    }
  } levels;
  levels.fds.push_back(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 0; depth < 23; ++depth) {
    ASSERT_EQ(::mkdirat(levels.fds.back(), component.c_str(), 0755), 0);
    levels.fds.push_back(
        ::openat(levels.fds.back(), component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(levels.fds.back(), 0);
  }
  static_assert(23 * 201 > PATH_MAX);
  const int deep = levels.fds.back();
  const std::string self = "/proc/self/fd/" + std::to_string(deep);
  testing::writeFile(self + "/a.viv", testing::archiveBytes({{"x.txt", "member"}}));
  testing::writeFile(self + "/uk.tga", "uk");

  testing::ProgramOptions options = headless();
  options.folderDescriptor = deep;
  ProgramRun extracted = runProgram(kUnbaler, {"a.viv"}, options);
  EXPECT_EQ(extracted.exitStatus, 0) << extracted.err;
  EXPECT_EQ(testing::readFile(self + "/x.txt"), "member");
  ProgramRun listed = runProgram(kUnbaler, {"--list", "a.viv"}, options);
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_EQ(listed.out, "      30        6 x.txt\n");
  ProgramRun built = runProgram(kBalesmith, {"."}, options);
  EXPECT_EQ(built.exitStatus, 0) << built.err;
  EXPECT_EQ(testing::readFile(self + "/car.viv"), testing::archiveBytes({{"uk.tga", "uk"}}));
}
#endif  // _WIN32

}  // namespace
}  // namespace bale
