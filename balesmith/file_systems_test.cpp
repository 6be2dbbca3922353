// Both programs on each file system a user keeps game folders on, each
// made and mounted for its test: the kernel's ext4, xfs, btrfs and tmpfs,
// and NTFS and exFAT through their FUSE daemons, which have no unnamed
// files, no owners or modes, and names that are UTF-16 inside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>

#include "testing/linux/mounted_file_system.h"
#include "testing/linux/system_users.h"
#include "testing/run_program.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"

namespace bale::testing {

// Each kind by its name in test names.
void PrintTo(FileSystemKind kind, std::ostream* out) {
  *out << traitsOf(kind).name;
}

}  // namespace bale::testing

namespace bale {
namespace {

namespace fs = std::filesystem;
using testing::FileSystemKind;
using testing::headless;
using testing::patternBytes;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::writeFile;

const std::string kUnbaler = UNBALER_EXECUTABLE;
const std::string kBalesmith = BALESMITH_EXECUTABLE;

class OnFileSystem : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  void SetUp() override {
    std::string whyNot = testing::MountedFileSystem::whyNotMountable(GetParam());
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    mounted_.emplace(GetParam(), BALE_FILE_SYSTEM_IMAGES);
    folder_ = mounted_->path() / "cars";
    fs::create_directory(folder_);
  }

  const testing::FileSystemTraits& traits() const { return testing::traitsOf(GetParam()); }
  std::string at(const std::string& name) const { return (folder_ / name).string(); }
  std::string read(const std::string& name) const { return readFile(folder_ / name); }
  void write(const std::string& name, const std::string& bytes) const {
    writeFile(folder_ / name, bytes);
  }

  // Names in the folder, sorted.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  std::set<std::string> temporaries() const {
    std::set<std::string> found;
    for (const std::string& name : names()) {
      if (name.rfind(".bale-", 0) == 0) found.insert(name);
    }
    return found;
  }

  ProgramRun run(const std::string& program, const std::string& path) const {
    return runProgram(program, {path}, headless("/"));
  }

  std::optional<testing::MountedFileSystem> mounted_;
  fs::path folder_;
};

TEST_P(OnFileSystem, ExtractsAndReplacesWhatWasThere) {
  const std::string big =
      patternBytes(std::size_t{300} * 1024, 3);  // copied in the kernel where it can be
  const std::string archive = testing::archiveBytes({{"carp.txt", patternBytes(100, 1)},
                                                     {"car.fce", patternBytes(2000, 2)},
                                                     {"sub\\car00.tga", big},
                                                     {"empty.txt", ""}});
  write("car.viv", archive);
  fs::create_directory(folder_ / "sub");
  write("car.fce", "the old car, longer than the new one " + std::string(4000, 'x'));
  ::chmod(at("car.fce").c_str(), 0640);
  write("sub/car00.tga", "old texture");

  ProgramRun result = run(kUnbaler, at("car.viv"));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read("carp.txt"), patternBytes(100, 1));
  EXPECT_EQ(read("car.fce"), patternBytes(2000, 2));
  EXPECT_EQ(read("sub/car00.tga"), big);
  EXPECT_EQ(read("empty.txt"), "");
  EXPECT_EQ(read("car.viv"), archive);
  EXPECT_EQ(names(), (std::set<std::string>{"car.fce", "car.viv", "carp.txt", "empty.txt", "sub"}));
  if (traits().unixModes) {
    struct stat info {};
    ASSERT_EQ(::stat(at("car.fce").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
}

// Where the file system folds case, every spelling of the archive's name
// is the archive, whatever identity the file system gives it; elsewhere it
// is another file, which may be there already.
TEST_P(OnFileSystem, AMemberSpelledLikeTheArchiveInAnotherCaseNeverReplacesIt) {
  struct Case {
    const char* archive;
    const char* picked;  // the archive's name as the user gives it
    const char* member;
    const char* file;  // where the member lands where case counts
  };
  const Case cases[] = {
      {"car.viv", "car.viv", "CAR.VIV", "CAR.VIV"},
      {"car.viv", "car.viv", "./Car.Viv", "Car.Viv"},
      {"CAR.VIV", "CAR.VIV", "car.viv", "car.viv"},
      {"été.viv", "été.viv", "ÉTÉ.VIV", "ÉTÉ.VIV"},
      {"машина.viv", "машина.viv", "МАШИНА.viv", "МАШИНА.viv"},
      // Picked by another spelling, where only that is one name.
      {"car.viv", "Car.VIV", "car.viv", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    if (!c.file && !traits().foldsCase) continue;
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    const std::string bytes = testing::archiveBytes({{"a.txt", "first"}, {c.member, "zz"}});
    write(c.archive, bytes);
    // Another file of that spelling, where there can be one, is replaced.
    if (!traits().foldsCase) write(c.file, "another file");

    ProgramRun result = run(kUnbaler, at(c.picked));
    ASSERT_TRUE(mounted_->answers()) << "the file system died";
    EXPECT_EQ(read(c.archive), bytes);
    EXPECT_EQ(read("a.txt"), "first");
    EXPECT_TRUE(temporaries().empty());
    if (traits().foldsCase) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.err.find("Error # 75 : Path/File access error"), std::string::npos)
          << result.err;
      EXPECT_EQ(names(), (std::set<std::string>{"a.txt", c.archive}));
    } else {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(read(c.file), "zz");
    }
  }
}

// A name this file system cannot hold fails that member with a clear
// failure, after the members before it and with nothing left half done.
TEST_P(OnFileSystem, AMemberNameTheFileSystemCannotHoldFailsClearly) {
  struct Case {
    const char* what;
    std::string name;
    bool held;
  };
  const Case cases[] = {
      {"not UTF-8", "car\xff.fce", !traits().utf16Names},
      {"256 bytes in 128 letters", std::string(128, 'a') + "\xc3\xa9" + std::string(126, 'b'),
       traits().utf16Names},
      {"256 letters", std::string(256, 'a'), false},
      {"a colon", "car:1.fce", !traits().windowsNames},
      {"a question mark", "what?.txt", !traits().windowsNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    const std::string bytes =
        testing::archiveBytes({{"first.txt", "1"}, {c.name, "held"}, {"last.txt", "3"}});
    write("car.viv", bytes);
    ProgramRun result = run(kUnbaler, at("car.viv"));
    ASSERT_TRUE(mounted_->answers());
    EXPECT_EQ(read("car.viv"), bytes);
    EXPECT_EQ(read("first.txt"), "1");
    if (c.held) {
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(read(c.name), "held");
      EXPECT_EQ(read("last.txt"), "3");
    } else {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.err.find("Error # 52 : Bad file name or number"), std::string::npos)
          << result.err;
      EXPECT_EQ(names(), (std::set<std::string>{"car.viv", "first.txt"}));
    }
  }
}

// A kill leaves complete members or none; one by SIGKILL may leave the
// temporary file a member was being written into where there are no
// unnamed files, a terminating signal none.
TEST_P(OnFileSystem, ARunKilledAtAnyMomentLeavesOnlyCompleteMembers) {
  std::vector<testing::TestMember> members;
  members.reserve(32);
  for (int i = 0; i < 32; ++i) {
    members.push_back({"m" + std::to_string(i) + ".bin", patternBytes(std::size_t{64} * 1024, i)});
  }
  write("car.viv", testing::archiveBytes(members));
  auto onlyCompleteMembers = [&](const std::string& when, const std::set<std::string>& allowed) {
    for (const std::string& name : names()) {
      if (name == "car.viv" || allowed.count(name) != 0) continue;
      ASSERT_EQ(name[0], 'm') << when << " left " << name;
      std::size_t index = std::stoul(name.substr(1));
      ASSERT_LT(index, members.size()) << name;
      ASSERT_EQ(read(name), members[index].data) << when << ": " << name;
    }
  };
  std::mt19937 random(11);  // NOLINT(bugprone-random-generator-seed): the same rounds each run
  for (int round = 0; round < 12; ++round) {
    int signal = round % 2 == 0 ? SIGKILL : SIGTERM;
    const std::set<std::string> leftBefore = temporaries();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string archive = at("car.viv");
      ::execl(kUnbaler.c_str(), kUnbaler.c_str(), archive.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::usleep(std::uniform_int_distribution<int>(0, 60'000)(random));
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    onlyCompleteMembers("round " + std::to_string(round),
                        signal == SIGKILL ? temporaries() : leftBefore);
  }
  ProgramRun last = run(kUnbaler, at("car.viv"));
  EXPECT_EQ(last.exitStatus, 0) << last.err;
  onlyCompleteMembers("after a whole run", temporaries());
  EXPECT_EQ(names().size() - temporaries().size(), members.size() + 1);
}

// Where outputs are named temporaries, every signal whose default action
// ends the process (the programs ignore XFSZ, so that a write past a size
// limit fails instead) ends the run with that signal and leaves none. The
// run is stopped while a temporary is there, given the signal, and let go.
TEST_P(OnFileSystem, EverySignalThatEndsARunLeavesNoTemporary) {
  if (!traits().fuse) GTEST_SKIP() << "outputs here have no name until they are complete";
  std::vector<testing::TestMember> members;
  members.reserve(24);
  for (int i = 0; i < 24; ++i) {
    members.push_back({"m" + std::to_string(i) + ".bin", patternBytes(std::size_t{256} * 1024, i)});
  }
  const std::string archive = testing::archiveBytes(members);
  for (int signal : {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGUSR1,
                     SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                     SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,  SIGRTMIN,  SIGRTMAX}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal << " (" << ::strsignal(signal) << ")");
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    write("car.viv", archive);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      // On a busy machine this test could wake too late to see any
      // temporary: the run yields to it whenever it wakes.
      errno = 0;
      if (::nice(19) == -1 && errno != 0) ::_exit(126);
      std::string path = at("car.viv");
      ::execl(kUnbaler.c_str(), kUnbaler.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    bool caught = false;
    for (int attempt = 0; attempt < 2000 && !caught; ++attempt) {
      ::usleep(500);
      ::kill(child, SIGSTOP);
      ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
      ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before a temporary was seen: " << status;
      caught = !temporaries().empty();
      if (!caught) ::kill(child, SIGCONT);
    }
    ASSERT_TRUE(caught);
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(temporaries(), std::set<std::string>{});
    EXPECT_EQ(read("car.viv"), archive);
  }
}

// balesmith replaces the user's car.viv, keeping its mode where the file
// system keeps modes, and under any spelling where it folds case.
TEST_P(OnFileSystem, BalesmithReplacesCarViv) {
  const std::vector<testing::TestMember> members = {
      {"carp.txt", patternBytes(100, 1)},
      {"car.fce", patternBytes(std::size_t{200} * 1024, 2)},
      {"dash.fce", patternBytes(3, 3)},
  };
  for (const testing::TestMember& member : members) write(member.name, member.data);
  const std::string old = traits().foldsCase ? "CAR.VIV" : "car.viv";
  write(old,
        "an older archive, longer than the new one" + std::string(std::size_t{300} * 1024, 'o'));
  ::chmod(at(old).c_str(), 0640);

  ProgramRun result = run(kBalesmith, folder_.string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(read("car.viv"), testing::archiveBytes(members));
  EXPECT_TRUE(temporaries().empty());
  std::set<std::string> expected = {"car.fce", "carp.txt", "dash.fce"};
  std::set<std::string> found = names();
  EXPECT_EQ(found.erase("car.viv") + found.erase("CAR.VIV"), 1u);
  EXPECT_EQ(found, expected);
  if (traits().unixModes) {
    struct stat info {};
    ASSERT_EQ(::stat(at("car.viv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }

  // Taken apart again on the same file system.
  fs::create_directory(folder_ / "again");
  fs::copy_file(at("car.viv"), folder_ / "again/car.viv");
  ProgramRun again = run(kUnbaler, at("again/car.viv"));
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  for (const testing::TestMember& member : members) {
    EXPECT_EQ(read("again/" + member.name), member.data) << member.name;
  }
}

// Mounted with `permissions`, ntfs-3g keeps owners and modes, and it has no
// unnamed files: an output is written under a `.bale-` name, which others
// may open while it is there. It is its owner's alone from its creation
// until it takes its name, whatever mode it ends with: a bystander who
// tries every temporary that appears, the run stopped meanwhile, opens
// none of a private output, whether the victim runs balesmith or root
// runs either program on the victim's files, under umask 022.
TEST(OnNtfsWithPermissions, ATemporaryIsItsOwnersAloneUntilItIsNamed) {
  std::string whyNot = testing::MountedFileSystem::whyNotMountable(FileSystemKind::kNtfs);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  testing::SystemUsers users(2);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  const uid_t victim = users.user(0);
  const uid_t bystander = users.user(1);
  const gid_t group = users.group();
  testing::MountedFileSystem mounted(FileSystemKind::kNtfs, BALE_FILE_SYSTEM_IMAGES, "permissions");
  struct Case {
    const char* what;
    bool byVictim;
    bool build;  // balesmith; unbaler otherwise
  };
  const Case cases[] = {
      {"the victim's balesmith", true, true},
      {"root's balesmith", false, true},
      {"root's unbaler", false, false},
  };
  const std::vector<testing::TestMember> members = {
      {"carp.txt", patternBytes(100, 1)},
      {"car.fce", patternBytes(std::size_t{8} << 20, 2)},
      {"dash.fce", patternBytes(std::size_t{4} << 20, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = mounted.path() / "cars";
    fs::remove_all(folder);
    fs::create_directory(folder);
    auto place = [&](const std::string& name, const std::string& bytes, mode_t mode) {
      writeFile(folder / name, bytes);
      ASSERT_EQ(::chown((folder / name).c_str(), victim, group), 0);
      ASSERT_EQ(::chmod((folder / name).c_str(), mode), 0);
    };
    ASSERT_EQ(::chown(folder.c_str(), victim, group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::vector<std::string> outputs;
    if (c.build) {
      for (const testing::TestMember& member : members) place(member.name, member.data, 0600);
      place("car.viv", "the victim's older archive", 0600);
      outputs = {"car.viv"};
    } else {
      place("car.viv", testing::archiveBytes(members), 0600);
      for (const testing::TestMember& member : members) {
        place(member.name, "the victim's own", 0600);
        outputs.push_back(member.name);
      }
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.byVictim &&
          (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(victim) != 0)) {
        ::_exit(125);
      }
      ::umask(022);
      const std::string& program = c.build ? kBalesmith : kUnbaler;
      std::string path = (folder / (c.build ? "" : "car.viv")).string();
      ::execl(program.c_str(), program.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::map<std::string, int> tried;  // a few times each, while it grows
    int status = 0;
    for (;;) {
      ::usleep(300);
      ::kill(child, SIGSTOP);
      ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
      if (!WIFSTOPPED(status)) break;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".bale-", 0) != 0 || ++tried[name] > 3) continue;
        int opened = testing::asUser(bystander, group, [&] {
          int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
          if (fd < 0) return 0;
          ::close(fd);
          return 1;
        });
        EXPECT_EQ(opened, 0) << name << " could be opened while it was written";
      }
      ::kill(child, SIGCONT);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(tried.empty()) << "no temporary was ever seen; the test proved nothing";
    for (const std::string& output : outputs) {
      struct stat info {};
      ASSERT_EQ(::stat((folder / output).c_str(), &info), 0) << output;
      EXPECT_EQ(info.st_mode & 07777, 0600u) << output;
      EXPECT_EQ(info.st_uid, victim) << output;
    }
  }
}

// NTFS keeps a second, DOS short name for a long name where Windows is set
// to make them, or where a tool sets one; ntfs-3g finds a file by it,
// though no listing shows it. A member under such a name takes neither the
// archive's name away nor another file's, however many names the run gave
// the folder before.
class OnNtfs : public OnFileSystem {
 protected:
  void setShortName(const std::string& name, const std::string& shortName) const {
    ASSERT_EQ(
        ::setxattr(at(name).c_str(), "system.ntfs_dos_name", shortName.data(), shortName.size(), 0),
        0)
        << std::strerror(errno);
  }
};

TEST_P(OnNtfs, AMemberUnderAShortNameReplacesNoOtherFile) {
  struct Case {
    const char* what;
    const char* archive;
    const char* archiveShortName;  // none where empty
    const char* member;
    int before;  // members written before it
  };
  const Case cases[] = {
      {"the archive's made-up name, few names before", "longarchive.viv", "LONGAR~1.VIV",
       "LONGAR~1.VIV", 3},
      {"the archive's made-up name, many names before", "longarchive.viv", "LONGAR~1.VIV",
       "LONGAR~1.VIV", 9},
      {"the archive's name set by hand, many names before", "longarchive.viv", "BALES.VIV",
       "BALES.VIV", 9},
      {"a saved game's made-up name, few names before", "car.viv", "", "MYSAVE~1.DAT", 3},
      {"a saved game's made-up name, many names before", "car.viv", "", "MYSAVE~1.DAT", 9},
      {"a name set by hand, few names before", "car.viv", "", "NOTES.TXT", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    std::vector<testing::TestMember> members;
    members.reserve(static_cast<std::size_t>(c.before) + 2);
    for (int i = 0; i < c.before; ++i) members.push_back({"m" + std::to_string(i) + ".bin", "m"});
    members.push_back({c.member, "the member"});
    members.push_back({"after.txt", "after"});
    const std::string archive = testing::archiveBytes(members);
    write(c.archive, archive);
    if (*c.archiveShortName != '\0') setShortName(c.archive, c.archiveShortName);
    write("My Savegame.dat", "a saved game");
    setShortName("My Savegame.dat", "MYSAVE~1.DAT");
    write("Notes for the car.txt", "notes");
    setShortName("Notes for the car.txt", "NOTES.TXT");

    ProgramRun result = run(kUnbaler, at(c.archive));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Error # 75 : Path/File access error: " + std::string(c.member)),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read(c.archive), archive);
    EXPECT_EQ(read("My Savegame.dat"), "a saved game");
    EXPECT_EQ(read("Notes for the car.txt"), "notes");
    std::set<std::string> expected = {c.archive, "My Savegame.dat", "Notes for the car.txt"};
    for (int i = 0; i < c.before; ++i) expected.insert("m" + std::to_string(i) + ".bin");
    EXPECT_EQ(names(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OnNtfs, ::testing::Values(FileSystemKind::kNtfs),
                         [](const ::testing::TestParamInfo<FileSystemKind>& info) {
                           return std::string(testing::traitsOf(info.param).name);
                         });

INSTANTIATE_TEST_SUITE_P(FileSystems, OnFileSystem,
                         ::testing::Values(FileSystemKind::kExt4, FileSystemKind::kXfs,
                                           FileSystemKind::kBtrfs, FileSystemKind::kTmpfs,
                                           FileSystemKind::kNtfs, FileSystemKind::kExfat),
                         [](const ::testing::TestParamInfo<FileSystemKind>& info) {
                           return std::string(testing::traitsOf(info.param).name);
                         });

}  // namespace
}  // namespace bale
