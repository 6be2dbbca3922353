#include "files/linux/owner_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/linux/descriptors.h"

namespace bale {

namespace {

// The kernel's overflow group: a user the system has no entry for is given
// no group of anybody's.
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kRoot = 0;

}  // namespace

std::optional<OwnerRights> OwnerRights::of(const struct stat& folder) {
  if (folder.st_uid == ::geteuid() || folder.st_uid == kRoot) return std::nullopt;
  OwnerRights rights{folder.st_uid, kNoGroup, {}};
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(folder.st_uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (!found) return rights;
  rights.gid = found->pw_gid;
  int count = 32;
  rights.groups.resize(static_cast<std::size_t>(count));
  while (::getgrouplist(found->pw_name, found->pw_gid, rights.groups.data(), &count) < 0) {
    std::size_t more = std::max(static_cast<std::size_t>(count), rights.groups.size() * 2);
    rights.groups.resize(more);
    count = static_cast<int>(more);
  }
  rights.groups.resize(static_cast<std::size_t>(count));
  return rights;
}

// The groups, then the group, then the user: each step needs the
// privileges the next one drops. The group list is set for this thread
// alone, as the file-system ids are.
AsOwner::AsOwner(const OwnerRights& rights) {
  hold_.emplace();
  int count = ::getgroups(0, nullptr);
  if (count < 0) return;
  savedGroups_.resize(static_cast<std::size_t>(count));
  if (::getgroups(count, savedGroups_.data()) != count) return;
  if (::syscall(SYS_setgroups, rights.groups.size(), rights.groups.data()) != 0) return;
  groupsSet_ = true;
  savedGid_ = static_cast<gid_t>(::setfsgid(rights.gid));
  savedUid_ = static_cast<uid_t>(::setfsuid(rights.uid));
  idsSet_ = true;
  // An id that is no id asks without changing anything.
  taken_ = static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == rights.gid &&
           static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == rights.uid;
}

void AsOwner::giveBack() {
  if (idsSet_) {
    ::setfsuid(savedUid_);
    ::setfsgid(savedGid_);
    idsSet_ = false;
  }
  if (groupsSet_) {
    ::syscall(SYS_setgroups, savedGroups_.size(), savedGroups_.data());
    groupsSet_ = false;
  }
  taken_ = false;
  hold_.reset();
}

bool ownerMayRead(const OwnerRights& rights, int folder, const std::string& name,
                  const struct stat& reached) {
  if (reached.st_uid == rights.uid) return true;
  if ((reached.st_mode & S_IROTH) == 0) return false;
  struct stat entry {};
  return ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(entry.st_mode) && identityOf(entry) == identityOf(reached);
}

}  // namespace bale
