// Another user's rights taken for a while by root, and given back whole;
// links into another process's files through /proc.
#include "files/linux/owner_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/folder.h"
#include "files/linux/descriptors.h"
#include "testing/linux/child_process.h"
#include "testing/linux/system_users.h"
#include "testing/scratch_folder.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

std::vector<gid_t> groupsNow() {
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  groups.resize(
      static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  return groups;
}

// A group the run held and the owner does not would otherwise go on
// granting what it grants to every later open of the run's own.
TEST(AsOwner, GivesBackTheIdsAndTheSupplementaryGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another user's rights";
  int status = testing::inChild([] {
    const std::vector<gid_t> runs = {4000, 4001};
    if (::setgroups(runs.size(), runs.data()) != 0) return 125;
    {
      AsOwner owner(OwnerRights{4321, 4322, {4322, 4323}});
      if (!owner.taken()) return 1;
      if (groupsNow() != std::vector<gid_t>{4322, 4323}) return 2;
    }
    if (groupsNow() != runs) return 3;
    if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != 0) return 4;
    if (static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != ::getegid()) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A root process waits with its current directory in a folder behind one
// of mode 0700. Its /proc/PID/cwd leads there for those who may look into
// it, as root may by CAP_SYS_PTRACE, which changing the file-system user
// leaves: another user's rights are theirs alone, and the run's own come
// back after.
TEST(AsOwner, HoldsNoneOfTheRunsOtherPowersAndGetsThemBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another user's rights";
  testing::SystemUsers users(1);
  if (!users.made()) GTEST_SKIP() << "the system made no users (useradd)";
  ScratchFolder scratch;
  ::chmod(scratch.path().c_str(), 0755);
  std::filesystem::create_directories(scratch.path() / "private/inner");
  ::chmod((scratch / "private").c_str(), 0700);
  ::chmod((scratch / "private/inner").c_str(), 0755);
  scratch.write("private/inner/notes.txt", "root's notes");
  ::chmod((scratch / "private/inner/notes.txt").c_str(), 0644);
  testing::WaitingProcess root(scratch / "private/inner");
  ASSERT_GT(root.pid(), 0);
  const std::string notes = root.throughCwd("notes.txt");
  auto opens = [&] {
    int fd = ::open(notes.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  ASSERT_EQ(testing::asUser(users.user(0), users.group(), [&] { return opens() ? 1 : 0; }), 0)
      << "the user's own open should be refused";
  int status = testing::inChild([&] {
    if (!opens()) return 1;
    {
      AsOwner owner(OwnerRights::listed(users.user(0)));
      if (!owner.taken()) return 2;
      if (opens()) return 3;
      if (errno != EACCES) return 4;
    }
    return opens() ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
}

// No way is followed through a magic link of /proc's, whoever placed the
// link and whatever the run may read: neither by the kernel's lookup of
// the member nor by the walk that judges its links, which kernels without
// openat2 rely on.
TEST(JudgeLinks, NoWayLeadsThroughAMagicLink) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "elsewhere");
  scratch.write("elsewhere/notes.txt", "notes");
  testing::WaitingProcess waiting(scratch / "elsewhere");
  ASSERT_GT(waiting.pid(), 0);
  int held = ::open((scratch / "elsewhere/notes.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::filesystem::create_directory(scratch.path() / "cars");
  const std::pair<const char*, std::string> links[] = {
      {"cwd", waiting.throughCwd("notes.txt")},
      {"fd", "/proc/self/fd/" + std::to_string(held)},
      {"root", "/proc/self/root" + (scratch / "elsewhere/notes.txt")},
  };
  for (const auto& [name, target] : links) {
    std::filesystem::create_symlink(target, scratch.path() / "cars" / name);
  }
  Folder cars = scratch.open("cars");
  struct stat notes {};
  ASSERT_EQ(::stat((scratch / "elsewhere/notes.txt").c_str(), &notes), 0);
  for (const auto& [name, target] : links) {
    SCOPED_TRACE(name);
    for (bool walked : {false, true}) {
      Result<File> file = walked ? cars.openFile(name, name)
                                 : openForReadingIn(descriptorOf(cars.handle()), name, name);
      ASSERT_FALSE(file.ok()) << walked;
      EXPECT_EQ(file.failure().number, kPermissionDenied) << walked;
    }
    EXPECT_EQ(judgeLinks(descriptorOf(cars.handle()), name, identityOf(notes)),
              LinksFollowed::kRefused);
  }
  ::close(held);
}

}  // namespace
}  // namespace bale
