// ReplacementFile on Linux: pipes, links, modes and owners, another user,
// signals and the umask, in each way of naming a finished file; the
// contract itself is files/replacement_file_test.cpp.
#include "files/replacement_file.h"
#include "files/linux/naming.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/replacement_file_test.h"
#include "testing/linux/child_process.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::patternBytes;
using ::bale::testing::ScratchFolder;

// Every way of naming a finished file must keep the same promises.
class LinuxReplacementTest : public EachNamingWay {};

// A pipe named like the output is no file to replace, and is left as it
// was; opening it would block.
TEST_P(LinuxReplacementTest, RefusesToReplaceAPipe) {
  ::mkfifo((scratch / "pipe").c_str(), 0600);
  Status committed = replaceFile(scratch.open(), "pipe", "bytes");
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.failure().number, kPathFileAccess);
  EXPECT_EQ(committed.failure().subject, "pipe");
  EXPECT_EQ(scratch.list(), std::vector<std::string>{"pipe"});
  struct stat info {};
  ASSERT_EQ(::lstat((scratch / "pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A folder given many names (where files are renamed into place, its names
// are then read once rather than each looked up) still judges every name
// it held before and every name given since.
TEST_P(LinuxReplacementTest, AFolderGivenManyNamesStillJudgesEachNameThere) {
  std::filesystem::create_directory(scratch.path() / "folder");
  ::mkfifo((scratch / "pipe").c_str(), 0600);
  scratch.write("car.viv", "archive");
  Result<File> reading = File::openForReading(scratch / "car.viv");
  ASSERT_TRUE(reading.ok());
  Folder folder = scratch.open();
  auto give = [&](const std::string& name, const std::string& bytes) {
    return replaceFile(folder, name, bytes, {.keep = &reading.value()});
  };
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(give("m" + std::to_string(i), "first").ok());
  ::chmod((scratch / "m3").c_str(), 0640);

  for (const char* name : {"folder", "pipe", "car.viv", "CAR.VIV"}) {
    Status status = give(name, "bytes");
    if (std::string(name) == "CAR.VIV") {
      EXPECT_TRUE(status.ok());  // another file where case counts
      continue;
    }
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.failure().number, kPathFileAccess) << name;
  }
  EXPECT_EQ(scratch.read("car.viv"), "archive");
  ASSERT_TRUE(give("m3", "again").ok());
  struct stat info {};
  ASSERT_EQ(::stat((scratch / "m3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(scratch.read("m3"), "again");
}

// A link named like the output is replaced as a link, as an archiver does:
// where it leads plays no part, and nothing is written there.
TEST_P(LinuxReplacementTest, ALinkNamedLikeTheOutputIsReplacedItself) {
  ScratchFolder elsewhere;
  elsewhere.write("target", "theirs");
  ::chmod((elsewhere / "target").c_str(), 0444);
  std::filesystem::create_directory(elsewhere.path() / "dir");
  // The links are replaced by an ordinary user, in a folder they may write.
  ::chmod(scratch.path().c_str(), 0777);
  Folder folder = scratch.open();
  const std::pair<const char*, std::string> links[] = {
      {"to-null", "/dev/null"},
      {"to-folder", elsewhere / "dir"},
      {"to-read-only", elsewhere / "target"},
      {"dangling", elsewhere / "missing"},
  };
  for (const auto& [name, target] : links) {
    std::filesystem::create_symlink(target, scratch.path() / name);
    // A structured binding is captured by name: clang before 16 refuses it otherwise.
    int status = testing::asOrdinaryUser([&folder, name = name] {
      Result<ReplacementFile> out = ReplacementFile::create(folder, name, name);
      if (!out.ok()) return numberValue(out.failure().number);
      if (!writeString(out.value(), "mine").ok()) return 2;
      Status committed = out->commit();
      return committed.ok() ? 0 : numberValue(committed.failure().number);
    });
    EXPECT_EQ(status, 0) << name;
  }
  for (const auto& [name, target] : links) {
    EXPECT_FALSE(std::filesystem::is_symlink(scratch.path() / name)) << name;
  }
  EXPECT_EQ(elsewhere.read("target"), "theirs");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path() / "dir"));
  EXPECT_FALSE(elsewhere.exists("missing"));
}

// A replaced file of the run's or of the folder owner's hands on its
// permission bits, and its owner and group where the run may set them: a
// private file stays private. Set-id and sticky bits were given to the old
// contents, never to new ones. A file of anyone else's, who may write the
// folder and placed it there, hands nothing on: the new file is the run's,
// as any new file of its own, whatever program or option makes it.
TEST_P(LinuxReplacementTest, AReplacedFileOfTheRunsOrTheFolderOwnersKeepsItsBitsAndOwner) {
  constexpr uid_t kFolderOwner = 4321;
  constexpr uid_t kCoWriter = 4325;
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool handsOn;
    mode_t expected;  // where it hands on
  };
  const Case cases[] = {
      {"private.viv", 0640, kFolderOwner, 4322, true, 0640},
      {"set-uid", 04755, 0, 0, true, 0755},
      {"set-gid", 02755, 0, 4322, true, 0755},
      {"all-bits", 07777, kFolderOwner, 4322, true, 0777},
      {"sticky", 01644, kFolderOwner, 0, true, 0644},
      {"a co-writer's", 0666, kCoWriter, 4322, false, 0},
      {"a co-writer's private", 0600, kCoWriter, 0, false, 0},
  };
  ASSERT_EQ(::chown(scratch.path().c_str(), kFolderOwner, 0), 0);
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  Folder folder = scratch.open();
  for (bool durable : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (durable ? ", durable" : ""));
      scratch.write(c.name, "old");
      ASSERT_EQ(::chown((scratch / c.name).c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod((scratch / c.name).c_str(), c.mode), 0);
      Result<ReplacementFile> out =
          ReplacementFile::create(folder, c.name, c.name, {.durable = durable});
      ASSERT_TRUE(out.ok());
      ASSERT_TRUE(writeString(out.value(), "new").ok());
      ASSERT_TRUE(out->commit().ok());
      struct stat info {};
      ASSERT_EQ(::stat((scratch / c.name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.handsOn ? c.expected : 0666 & ~mask);
      EXPECT_EQ(info.st_uid, c.handsOn ? c.owner : ::geteuid());
      EXPECT_EQ(info.st_gid, c.handsOn ? c.group : ::getegid());
      EXPECT_EQ(scratch.read(c.name), "new");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Namings, LinuxReplacementTest, ::testing::ValuesIn(namingWays()),
                         [](const ::testing::TestParamInfo<NamingWay>& info) {
                           return info.param.label;
                         });

// Root writes everywhere, so the refusals come from a child that gave it up.
TEST(ReplacementFileRights, WhatTheUserMayNotWriteIsPermissionDenied) {
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0777);
  scratch.write("locked.bin", "kept");
  ::chmod((scratch / "locked.bin").c_str(), 0444);
  std::filesystem::create_directory(scratch.path() / "closed");
  ::chmod((scratch / "closed").c_str(), 0755);
  Folder open = scratch.open();
  Folder closed = scratch.open("closed");
  struct Case {
    const Folder* folder;
    const char* name;
  };
  for (const Case& c : {Case{&open, "locked.bin"}, Case{&closed, "new.bin"}}) {
    int status = testing::asOrdinaryUser([&] {
      Result<ReplacementFile> out = ReplacementFile::create(*c.folder, c.name, c.name);
      if (!out.ok()) return numberValue(out.failure().number);
      Status committed = out->commit();
      return committed.ok() ? 0 : numberValue(committed.failure().number);
    });
    EXPECT_EQ(status, numberValue(kPermissionDenied)) << c.name;
  }
  EXPECT_EQ(scratch.list(), (std::vector<std::string>{"closed", "locked.bin"}));
  EXPECT_TRUE(scratch.list("closed").empty());
  EXPECT_EQ(scratch.read("locked.bin"), "kept");
}

// Replacing another user's file in a folder we may write: the bits pass on,
// the owner cannot, and the run does not fail for it.
TEST(ReplacementFileRights, AnOwnerTheRunMayNotSetIsLeftToTheRun) {
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0777);
  scratch.write("shared.viv", "old");
  ::chmod((scratch / "shared.viv").c_str(), 0606);
  Folder folder = scratch.open();
  int status = testing::asOrdinaryUser([&] {
    Result<ReplacementFile> out = ReplacementFile::create(folder, "shared.viv", "shared.viv");
    if (!out.ok()) return numberValue(out.failure().number);
    Status committed = out->commit();
    return committed.ok() ? 0 : numberValue(committed.failure().number);
  });
  EXPECT_EQ(status, 0);
  struct stat info {};
  ASSERT_EQ(::stat((scratch / "shared.viv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0606u);
  EXPECT_EQ(info.st_uid, 65534u);
}

// A signal that ends the process while a file is being written leaves the
// name as it was and no temporary file. The child writes, tells the parent,
// and waits; the parent sends the signal from outside. (The faults that
// sanitizers take for their own reports, SEGV, BUS and FPE, are left out.)
TEST(ReplacementFileSignals, ATerminatingSignalLeavesNothingBehind) {
  struct Case {
    Naming naming;
    int signal;
  };
  std::vector<Case> cases = {{Naming::kLinkByHandle, SIGKILL}, {Naming::kLinkByHandle, SIGTERM}};
  for (int signal :
       {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,      SIGABRT, SIGUSR1,   SIGUSR2,
        SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,      SIGXFSZ, SIGVTALRM, SIGPROF,
        SIGPOLL, SIGPWR,  SIGSYS,  SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX}) {
    cases.push_back({Naming::kTemporaryName, signal});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "naming " << static_cast<int>(c.naming) << ", signal " << c.signal);
    ScratchFolder scratch;
    scratch.write("car.viv", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      setNaming(c.naming);
      Result<Folder> folder = Folder::open(scratch.path());
      if (!folder.ok()) ::_exit(3);
      Result<ReplacementFile> out = ReplacementFile::create(folder.value(), "car.viv", "car.viv");
      if (!out.ok() || !writeString(out.value(), patternBytes(100000, 4)).ok()) ::_exit(4);
      (void)!::write(ready[1], "w", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    if (c.naming == Naming::kTemporaryName) {
      EXPECT_EQ(scratch.list().size(), 2u) << "the temporary file should be there meanwhile";
    }
    ::kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal must take its course";
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(scratch.list(), std::vector<std::string>{"car.viv"});
    EXPECT_EQ(scratch.read("car.viv"), "old");
  }
}

// Under nohup a hang-up is ignored; guarding a file must not change that.
TEST(ReplacementFileSignals, AnIgnoredSignalStaysIgnored) {
  ScratchFolder scratch;
  int status = testing::inChild([&] {
    std::signal(SIGHUP, SIG_IGN);
    setNaming(Naming::kTemporaryName);
    Result<Folder> folder = Folder::open(scratch.path());
    if (!folder.ok()) return 3;
    Result<ReplacementFile> out = ReplacementFile::create(folder.value(), "car.viv", "car.viv");
    if (!out.ok() || !writeString(out.value(), "done").ok()) return 4;
    ::raise(SIGHUP);
    return out->commit().ok() ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scratch.read("car.viv"), "done");
}

// A name's shape proves nothing: files named like the temporaries, however
// old, unlocked or odd, are the user's, and a run in their folder, under
// every way of naming its output, leaves each of them as it was.
TEST(ReplacementFileLeftovers, NoRunRemovesAFileForItsName) {
  ScratchFolder scratch;
  const char* files[] = {".bale-Stale123", ".bale-mynotes1", ".bale-Keep1234", "car.bale-Abcdefgh"};
  for (const char* name : files) scratch.write(name, name);
  std::filesystem::create_symlink(scratch / ".bale-Stale123", scratch / ".bale-Linked12");
  std::filesystem::create_directory(scratch.path() / ".bale-Folder12");
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : scratch.list()) {
    std::filesystem::last_write_time(scratch.path() / name, hourAgo);
  }
  const std::vector<std::string> before = scratch.list();

  for (Naming naming : {Naming::kLinkByHandle, Naming::kLinkThroughProc, Naming::kTemporaryName}) {
    // A fresh process, as the next run is.
    int status = testing::inChild([&] {
      setNaming(naming);
      Folder folder = scratch.open();
      for (const char* name : {"car.viv", "car.viv"}) {
        Result<ReplacementFile> out = ReplacementFile::create(folder, name, name);
        if (!out.ok() || !writeString(out.value(), "new").ok() || !out->commit().ok()) return 1;
      }
      return 0;
    });
    EXPECT_EQ(status, 0) << static_cast<int>(naming);
  }
  std::vector<std::string> after = scratch.list();
  std::erase(after, "car.viv");
  EXPECT_EQ(after, before);
  for (const char* name : files) EXPECT_EQ(scratch.read(name), name);
}

// The mode follows the umask a run starts under, so each mask is tried in a
// fresh process: the death test style that runs the binary anew.
class UmaskTest : public ::testing::TestWithParam<mode_t> {};

TEST_P(UmaskTest, NewFileModeHonoursTheUmaskOfTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const mode_t mask = GetParam();
  auto run = [mask] {
    ::umask(mask);
    mode_t mode = 07777;
    {
      ScratchFolder scratch;
      Folder folder = scratch.open();
      Result<ReplacementFile> out = ReplacementFile::create(folder, "new.bin", "new.bin");
      struct stat info {};
      if (out.ok() && out->commit().ok() && ::stat((scratch / "new.bin").c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    }
    std::fprintf(stderr, "mode %04o\n", static_cast<unsigned>(mode));
    std::exit(mode == (0666 & ~mask) ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "mode");
}

INSTANTIATE_TEST_SUITE_P(Masks, UmaskTest, ::testing::Values(022, 027, 077, 0));

}  // namespace

// The contract is kept in each way too, the kernel's own first.
std::vector<NamingWay> namingWays() {
  return {
      {"LinkByHandle", [] { setNaming(Naming::kLinkByHandle); }},
      {"LinkThroughProc", [] { setNaming(Naming::kLinkThroughProc); }},
      {"TemporaryName", [] { setNaming(Naming::kTemporaryName); }},
  };
}

}  // namespace bale
