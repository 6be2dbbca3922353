/*
 * Makes throwaway accounts for tests running as root, and runs code under them. The SystemUsers
 * constructor calls groupadd and useradd through runTool and looks up the new ids; its destructor
 * deletes what was recorded. asUser takes such ids into a child process, while ProgramCopy and
 * sharedFolder prepare files and folders for it.
 */
#include "testing/linux/system_users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "testing/linux/child_process.h"

namespace bale::testing {

namespace {

// Tests run side by side, and each tool takes the system's lock on its
// files: one that finds it held is asked again.
bool runTool(const std::string& command) {
  // Any failure is retried, not just a held lock, so a command that can never succeed takes 50
  // pauses of 100 ms, about 5 seconds.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The tests' own useradd and groupadd lines, through the shell for the redirection.
    // NOLINTNEXTLINE(bugprone-command-processor)
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

SystemUsers::SystemUsers(int count) {
  if (::geteuid() != 0) return;
  // Unique to the process, and to each set of its own.
  static int made = 0;
  // In process 4321 the first stem is bale4321, the second bale4321s2.
  std::string stem =
      "bale" + std::to_string(::getpid()) + (made++ > 0 ? "s" + std::to_string(made) : "");
  groupName_ = stem + "g";
  if (!runTool("groupadd " + groupName_)) {
    groupName_.clear();
    return;
  }
  const ::group* entry = ::getgrnam(groupName_.c_str());
  if (!entry) return;
  group_ = entry->gr_gid;
  for (int i = 0; i < count; ++i) {
    std::string name = stem + "u" + std::to_string(i);
    if (!runTool("useradd -M -N -g " + groupName_ + " -d /nonexistent -s /usr/sbin/nologin " +
                 name)) {
      return;
    }
    // Recorded before the lookup, so the destructor deletes the account even if getpwnam finds
    // nothing.
    names_.push_back(name);
    const passwd* user = ::getpwnam(name.c_str());
    if (!user) return;
    users_.push_back(user->pw_uid);
  }
  made_ = true;
}

SystemUsers::~SystemUsers() {
  // Users go first: groupdel refuses a group that is still a user's primary one.
  for (const std::string& name : names_) runTool("userdel " + name);
  if (!groupName_.empty()) runTool("groupdel " + groupName_);
}

int asUser(uid_t user, gid_t group, const std::function<int()>& body) {
  return inChild([&] {
    // setuid comes last, since the group calls need root's rights. setgroups replaces the
    // supplementary groups inherited from root.
    if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) return 125;
    ::umask(022);
    return body();
  });
}

ProgramCopy::ProgramCopy(const std::string& program)
    : path_(folder_ / std::filesystem::path(program).filename().string()) {
  namespace fs = std::filesystem;
  constexpr fs::perms kForAnyone = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec;
  fs::permissions(folder_.path(), kForAnyone);
  fs::copy_file(program, path_);
  fs::permissions(path_, kForAnyone);
}

std::string sharedFolder(const ScratchFolder& scratch, const std::string& name, uid_t owner,
                         gid_t group, mode_t mode) {
  const std::string folder = scratch / name;
  // A folder that already exists counts as failure. The final chmod sets the mode exactly,
  // unfiltered by the umask.
  if (::chmod(scratch.path().c_str(), 0755) != 0 || !std::filesystem::create_directory(folder) ||
      ::chown(folder.c_str(), owner, group) != 0 || ::chmod(folder.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make the shared folder " + folder);
  }
  return folder;
}

}  // namespace bale::testing
