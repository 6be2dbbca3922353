#include "files/linux/owner_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>

#include "files/linux/descriptors.h"
#include "files/owned_handle.h"

namespace bale {

namespace {

// The kernel's overflow group: a user the system has no entry for is given
// no group of anybody's.
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kRoot = 0;

}  // namespace

std::optional<OwnerRights> OwnerRights::of(uid_t user) {
  if (user == ::geteuid() || user == kRoot) return std::nullopt;
  return listed(user);
}

OwnerRights OwnerRights::listed(uid_t user) {
  OwnerRights rights{user, kNoGroup, {}};
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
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

namespace {

// The calling thread's capabilities, as the kernel keeps them per thread.
bool capabilities(std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>& data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data.data()) == 0;
}

bool setCapabilities(const std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>& data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data.data()) == 0;
}

}  // namespace

// The groups, then the group, then the user, then the capabilities: each
// step needs the privileges the next one drops. The group list and the
// capabilities are set for this thread alone, as the file-system ids are.
// Changing the file-system user drops only the capabilities over files;
// the others (CAP_SYS_PTRACE opens another process's /proc/PID/cwd) are
// dropped by hand, from the effective set only, so that they come back.
AsOwner::AsOwner(const OwnerRights& rights) {
  hold_.emplace();
  int count = ::getgroups(0, nullptr);
  if (count < 0) return;
  savedGroups_.resize(static_cast<std::size_t>(count));
  if (::getgroups(count, savedGroups_.data()) != count) return;
  if (!capabilities(savedCapabilities_)) return;
  if (::syscall(SYS_setgroups, rights.groups.size(), rights.groups.data()) != 0) return;
  groupsSet_ = true;
  savedGid_ = static_cast<gid_t>(::setfsgid(rights.gid));
  savedUid_ = static_cast<uid_t>(::setfsuid(rights.uid));
  idsSet_ = true;
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> none = savedCapabilities_;
  for (__user_cap_data_struct& word : none) word.effective = 0;
  if (!setCapabilities(none)) return;
  capabilitiesDropped_ = true;
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> now{};
  bool noneLeft = capabilities(now) && std::all_of(now.begin(), now.end(), [](const auto& word) {
                    return word.effective == 0;
                  });
  // An id that is no id asks without changing anything.
  taken_ = noneLeft && static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == rights.gid &&
           static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == rights.uid;
}

void AsOwner::giveBack() {
  // The capabilities first: setting the groups back needs CAP_SETGID.
  if (capabilitiesDropped_) {
    setCapabilities(savedCapabilities_);
    capabilitiesDropped_ = false;
  }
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

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

// The descriptor an owned handle holds, -1 where none.
int fdOf(const OwnedHandle& handle) {
  return descriptorOf(handle.get());
}

// A link met on the way: who placed it, the folder it lies in, and the
// way on from there (its name and what followed it).
struct LinkOnTheWay {
  uid_t owner;
  OwnedHandle folder;
  std::string rest;
};

void putInFront(std::deque<std::string>& parts, const std::string& path) {
  std::vector<std::string> split;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) split.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.insert(parts.begin(), split.begin(), split.end());
}

// Whether a link lies in /proc, where a process's fd/N, cwd, root and exe
// lead where that process's rights reached: no way is followed through one.
bool liesInProc(int link) {
  struct statfs info {};
  return ::fstatfs(link, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The way the kernel takes from `folder` through `name`, one component at a
// time, every link read and followed by hand; none where it cannot be told.
// `throughProc`: a link of /proc's was in the way.
std::optional<FileIdentity> walk(int folder, const std::string& name,
                                 std::vector<LinkOnTheWay>& links, bool& throughProc) {
  constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  OwnedHandle current(name.starts_with('/') ? ::open("/", kLookFlags | O_DIRECTORY)
                                            : ::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  std::deque<std::string> parts;
  putInFront(parts, name);
  int followed = 0;
  std::vector<char> target(PATH_MAX + 1);
  while (current.open() && !parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == ".") continue;
    OwnedHandle next(::openat(fdOf(current), part.c_str(), kLookFlags));
    struct stat info {};
    if (!next.open() || ::fstat(fdOf(next), &info) != 0) return std::nullopt;
    if (!S_ISLNK(info.st_mode)) {
      current = std::move(next);
      continue;
    }
    if (liesInProc(fdOf(next))) {
      throughProc = true;
      return std::nullopt;
    }
    ssize_t length = ::readlinkat(fdOf(next), "", target.data(), target.size());
    if (++followed > kMostLinks || length <= 0 || length >= static_cast<ssize_t>(target.size())) {
      return std::nullopt;
    }
    std::string rest = part;
    for (const std::string& after : parts) rest += "/" + after;
    links.push_back({info.st_uid, OwnedHandle(::fcntl(fdOf(current), F_DUPFD_CLOEXEC, 0)), rest});
    std::string path(target.data(), static_cast<std::size_t>(length));
    if (path.starts_with('/')) current = OwnedHandle(::open("/", kLookFlags | O_DIRECTORY));
    putInFront(parts, path);
  }
  struct stat reached {};
  if (!current.open() || ::fstat(fdOf(current), &reached) != 0) return std::nullopt;
  return identityOf(reached);
}

}  // namespace

LinksFollowed judgeLinks(int folder, const std::string& name, const FileIdentity& reached) {
  // Most members are no link: one look at the entry tells.
  struct stat entry {};
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode)) {
    return identityOf(entry) == reached ? LinksFollowed::kAsPlaced : LinksFollowed::kMoved;
  }
  std::vector<LinkOnTheWay> links;
  bool throughProc = false;
  std::optional<FileIdentity> end = walk(folder, name, links, throughProc);
  if (throughProc) return LinksFollowed::kRefused;
  if (!end || *end != reached) return LinksFollowed::kMoved;
  std::optional<uid_t> folderOwner;
  for (const LinkOnTheWay& link : links) {
    std::optional<OwnerRights> rights = OwnerRights::of(link.owner);
    if (!rights) continue;
    if (!folderOwner) {
      struct stat info {};
      if (::fstat(folder, &info) != 0) return LinksFollowed::kRefused;
      folderOwner = info.st_uid;
    }
    if (link.owner == *folderOwner) continue;
    AsOwner owner(*rights);
    if (!owner.taken() || !link.folder.open()) return LinksFollowed::kRefused;
    OwnedHandle followed(openWithoutMagicLinks(fdOf(link.folder), link.rest.c_str(),
                                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    owner.giveBack();
    struct stat info {};
    if (!followed.open()) return LinksFollowed::kRefused;
    if (::fstat(fdOf(followed), &info) != 0 || identityOf(info) != reached) {
      return LinksFollowed::kMoved;
    }
  }
  return LinksFollowed::kAsPlaced;
}

}  // namespace bale
