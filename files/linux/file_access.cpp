/*
 * Models a file's permissions as a list of POSIX ACL entries, whether they come from plain mode
 * bits or from the access attribute, and answers who may read through them. accessOf reads a
 * file's access, narrowedToReadersOf takes read rights out of it where a source would refuse them,
 * and applyAccess writes the result back as an attribute or as mode bits. An entry's bits are only
 * what it states; the mask may cut them down, so the questions put to a source go through granted.
 * Lists are sorted by tag and id before they are handed on, and applyAccess writes them in the
 * order it finds.
 */
#include "files/linux/file_access.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "files/linux/owner_rights.h"

namespace bale {

namespace {

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultList[] = "system.posix_acl_default";
constexpr std::uint16_t kRead = ACL_READ;
constexpr std::uint16_t kAll = ACL_READ | ACL_WRITE | ACL_EXECUTE;

// The entries a mask limits; the owner's and the others' entries stand outside it.
bool isGroupClass(const AccessEntry& entry) {
  return entry.tag == ACL_USER || entry.tag == ACL_GROUP_OBJ || entry.tag == ACL_GROUP;
}

// The kernel's order: by tag, then by the id a named entry names.
void sortEntries(std::vector<AccessEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const AccessEntry& a, const AccessEntry& b) {
    return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
  });
}

// The id counts only for named users and groups. The other tags occur once, and their id differs
// by origin: 0 from ofMode, the kernel's undefined id from an attribute.
AccessEntry* entryOf(FileAccess& access, std::uint16_t tag, std::uint32_t id = 0) {
  for (AccessEntry& entry : access.entries) {
    if (entry.tag == tag && (entry.id == id || (tag != ACL_USER && tag != ACL_GROUP))) {
      return &entry;
    }
  }
  return nullptr;
}

const AccessEntry* entryOf(const FileAccess& access, std::uint16_t tag, std::uint32_t id = 0) {
  return entryOf(const_cast<FileAccess&>(access), tag, id);
}

// Without a mask the full set is returned, so that applying it changes nothing.
std::uint16_t maskOf(const FileAccess& access) {
  const AccessEntry* mask = entryOf(access, ACL_MASK);
  return mask ? mask->perm : kAll;
}

// What an entry grants, its mask applied where one applies.
std::uint16_t granted(const FileAccess& access, const AccessEntry& entry) {
  // An entry of 6 (read, write) under a mask of 4 grants 4.
  return isGroupClass(entry) ? static_cast<std::uint16_t>(entry.perm & maskOf(access)) : entry.perm;
}

// An attribute of the file `fd` holds; an O_PATH descriptor is asked
// through /proc, as the kernel takes no attribute call on one.
ssize_t readAttribute(int fd, const char* name, std::vector<char>& value) {
  for (;;) {
    ssize_t length = ::fgetxattr(fd, name, value.data(), value.size());
    if (length < 0 && errno == EBADF) {
      char self[32];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
      length = ::getxattr(self, name, value.data(), value.size());
    }
    // ERANGE means the buffer is too small, so it grows fourfold and the call is repeated. From
    // 256 bytes, six growths reach the limit of 1 MiB, where the error is returned as it is.
    // Callers read errno when the length is negative.
    if (length >= 0 || errno != ERANGE || value.size() >= (std::size_t{1} << 20)) return length;
    value.resize(value.size() * 4);
  }
}

// The entries an attribute holds, or none where it is no list the kernel
// writes.
std::optional<std::vector<AccessEntry>> parseList(const std::vector<char>& value,
                                                  std::size_t length) {
  posix_acl_xattr_header header{};
  // A header of 4 bytes is followed by entries of 8, so 28 bytes hold three entries, and 30 are no
  // list.
  if (length < sizeof header || (length - sizeof header) % sizeof(posix_acl_xattr_entry) != 0) {
    return std::nullopt;
  }
  std::memcpy(&header, value.data(), sizeof header);
  if (header.a_version != POSIX_ACL_XATTR_VERSION) return std::nullopt;
  std::vector<AccessEntry> entries;
  for (std::size_t at = sizeof header; at < length; at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry raw{};
    std::memcpy(&raw, value.data() + at, sizeof raw);
    entries.push_back({raw.e_tag, static_cast<std::uint16_t>(raw.e_perm & kAll), raw.e_id});
  }
  sortEntries(entries);
  return entries;
}

// Whether `user`, with `rights`, may read a file of this access: its
// owner may, as may root; otherwise as the kernel decides.
bool mayRead(const FileAccess& access, uid_t user, const OwnerRights& rights) {
  if (user == access.owner || user == 0) return true;
  // An entry of the user's own settles the matter: if it refuses, no group and no others' entry
  // can still let them in.
  if (const AccessEntry* named = entryOf(access, ACL_USER, user)) {
    return (granted(access, *named) & kRead) != 0;
  }
  bool inGroupClass = false;
  for (const AccessEntry& entry : access.entries) {
    gid_t group = entry.tag == ACL_GROUP_OBJ ? access.group : entry.id;
    if (entry.tag != ACL_GROUP_OBJ && entry.tag != ACL_GROUP) continue;
    if (std::find(rights.groups.begin(), rights.groups.end(), group) == rights.groups.end()) {
      continue;
    }
    // One matching group that grants read is enough. A user whose groups match but all refuse is
    // turned away below without a look at the others' entry, so mode 0604 shuts out the group's
    // members.
    inGroupClass = true;
    if ((granted(access, entry) & kRead) != 0) return true;
  }
  if (inGroupClass) return false;
  const AccessEntry* other = entryOf(access, ACL_OTHER);
  return other && (other->perm & kRead) != 0;
}

// Whether everyone the file names in no entry of a user's, and who is in
// none of `outside` (groups known not to be theirs), may read it: the
// others, and every other group it names.
bool openToAll(const FileAccess& access, const std::vector<gid_t>& outside = {}) {
  for (const AccessEntry& entry : access.entries) {
    // Entries of named users and the owner are passed over, since the caller judges those users
    // one by one.
    if (entry.tag != ACL_OTHER && entry.tag != ACL_GROUP_OBJ && entry.tag != ACL_GROUP) continue;
    gid_t group = entry.tag == ACL_GROUP_OBJ ? access.group : entry.id;
    if (entry.tag != ACL_OTHER &&
        std::find(outside.begin(), outside.end(), group) != outside.end()) {
      continue;
    }
    if ((granted(access, entry) & kRead) == 0) return false;
  }
  return true;
}

// Whether every member of `group` that the file names in no entry of a
// user's may read it.
bool groupMayRead(const FileAccess& access, gid_t group) {
  for (const AccessEntry& entry : access.entries) {
    bool names = (entry.tag == ACL_GROUP_OBJ && access.group == group) ||
                 (entry.tag == ACL_GROUP && entry.id == group);
    if (names && (granted(access, entry) & kRead) != 0) return true;
  }
  // Reached when no entry for `group` grants read. If the file names the group, that refusing
  // entry makes the answer no. If it does not, the members may be in any of the file's groups or
  // among its others, so all of these have to grant read.
  return openToAll(access);
}

// What `user`, who has no entry of their own, gets from a file's groups or
// its others' entry.
std::uint16_t classRights(const FileAccess& access, const OwnerRights& rights) {
  // The rights of all matching groups are joined, each under the mask: one group with 4 and
  // another with 2 give 6.
  std::uint16_t perm = 0;
  bool inGroupClass = false;
  for (const AccessEntry& entry : access.entries) {
    if (entry.tag != ACL_GROUP_OBJ && entry.tag != ACL_GROUP) continue;
    gid_t group = entry.tag == ACL_GROUP_OBJ ? access.group : entry.id;
    if (std::find(rights.groups.begin(), rights.groups.end(), group) == rights.groups.end()) {
      continue;
    }
    inGroupClass = true;
    perm = static_cast<std::uint16_t>(perm | granted(access, entry));
  }
  if (inGroupClass) return perm;
  const AccessEntry* other = entryOf(access, ACL_OTHER);
  return other ? other->perm : 0;
}

mode_t umaskOfProcess() {
  // Read from /proc first because the umask belongs to the whole process: setting it, even
  // briefly, would change the mode of files other threads create meanwhile.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // Without /proc: asked by setting it, and set back at once.
  mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

}  // namespace

FileAccess FileAccess::ofMode(uid_t owner, gid_t group, mode_t mode) {
  // 0640 becomes 6 for the owner, 4 for the group and 0 for the others. Bits above the nine
  // permission bits are dropped.
  return {owner,
          group,
          {{ACL_USER_OBJ, static_cast<std::uint16_t>((mode >> 6) & kAll), 0},
           {ACL_GROUP_OBJ, static_cast<std::uint16_t>((mode >> 3) & kAll), 0},
           {ACL_OTHER, static_cast<std::uint16_t>(mode & kAll), 0}}};
}

// Whether the list says more than mode bits can; applyAccess chooses by this how to write it.
bool FileAccess::extended() const {
  return std::any_of(entries.begin(), entries.end(), [](const AccessEntry& entry) {
    return entry.tag == ACL_USER || entry.tag == ACL_GROUP || entry.tag == ACL_MASK;
  });
}

mode_t FileAccess::mode() const {
  const AccessEntry* user = entryOf(*this, ACL_USER_OBJ);
  // Where there is a mask, the group bits of a mode show the mask and not the group's entry, as
  // stat reports them.
  const AccessEntry* group = entryOf(*this, ACL_MASK);
  if (!group) group = entryOf(*this, ACL_GROUP_OBJ);
  const AccessEntry* other = entryOf(*this, ACL_OTHER);
  return static_cast<mode_t>((user ? user->perm << 6 : 0) | (group ? group->perm << 3 : 0) |
                             (other ? other->perm : 0));
}

void FileAccess::setMode(mode_t mode) {
  for (AccessEntry& entry : entries) {
    if (entry.tag == ACL_USER_OBJ) entry.perm = static_cast<std::uint16_t>((mode >> 6) & kAll);
    if (entry.tag == ACL_OTHER) entry.perm = static_cast<std::uint16_t>(mode & kAll);
  }
  // With a mask present, only the mask takes the group bits. The entries of the group and of named
  // users keep theirs and are limited through it.
  AccessEntry* group = entryOf(*this, ACL_MASK);
  if (!group) group = entryOf(*this, ACL_GROUP_OBJ);
  if (group) group->perm = static_cast<std::uint16_t>((mode >> 3) & kAll);
}

FileAccess accessOf(int fd, const struct stat& info, bool mayHaveList) {
  FileAccess access = FileAccess::ofMode(info.st_uid, info.st_gid, info.st_mode);
  if (!mayHaveList) return access;
  std::vector<char> value(256);
  ssize_t length = readAttribute(fd, kAccessList, value);
  if (length < 0) {
    // No list, or a file system that has none: the mode bits are the whole truth.
    if (errno == ENODATA || errno == EOPNOTSUPP) return access;
  } else if (std::optional<std::vector<AccessEntry>> entries =
                 parseList(value, static_cast<std::size_t>(length))) {
    access.entries = std::move(*entries);
    return access;
  }
  // A list that exists but cannot be read or parsed may refuse people the mode bits seem to admit,
  // so only the owner's rights are kept: 0644 counts as 0600.
  access.setMode(info.st_mode & S_IRWXU);
  return access;
}

NewFileAccess newFileAccessIn(int folder) {
  std::vector<char> value(256);
  ssize_t length = readAttribute(folder, kDefaultList, value);
  // With a umask of 022 this starts at 0644.
  NewFileAccess made{0666 & ~umaskOfProcess(), false, length >= 0 || errno != EOPNOTSUPP};
  if (length > 0) {
    if (std::optional<std::vector<AccessEntry>> entries =
            parseList(value, static_cast<std::size_t>(length))) {
      FileAccess given{0, 0, std::move(*entries)};
      made.inherits = given.extended();
      // A default list takes the place of the umask, so its own mode replaces the first one. The
      // execute bits go, as a new file is asked for with 0666.
      made.mode = given.mode() & 0666;
    }
  }
  return made;
}

FileAccess narrowedToReadersOf(FileAccess target, std::span<const FileAccess> sources,
                               bool namedEntries) {
  if (sources.empty()) return target;
  auto every = [&](auto&& holds) { return std::all_of(sources.begin(), sources.end(), holds); };
  // Kept from before any right is taken away, so that classRights below sees what a user had at
  // first and not what the loops have left.
  const FileAccess before = target;

  // A user some entry names is judged as that user; a source may shut out
  // one whom the target's groups or others' entry would let in.
  std::set<uid_t> named;
  for (const AccessEntry& entry : target.entries) {
    if (entry.tag == ACL_USER) named.insert(entry.id);
  }
  for (const FileAccess& source : sources) {
    for (const AccessEntry& entry : source.entries) {
      if (entry.tag == ACL_USER) named.insert(entry.id);
    }
  }
  std::vector<std::pair<uid_t, OwnerRights>> shut;
  for (uid_t user : named) {
    // The target's owner and root keep their access whatever the sources say.
    if (user == target.owner || user == 0) continue;
    OwnerRights rights = OwnerRights::listed(user);
    // One source that refuses the user is enough to shut them out.
    if (!every([&](const FileAccess& source) { return mayRead(source, user, rights); })) {
      shut.emplace_back(user, std::move(rights));
    }
  }

  // Everyone else falls in a group the target names, or among its others,
  // who are in none of those groups.
  std::vector<gid_t> targetGroups;
  for (const AccessEntry& entry : target.entries) {
    if (entry.tag == ACL_GROUP_OBJ) targetGroups.push_back(target.group);
    if (entry.tag == ACL_GROUP) targetGroups.push_back(entry.id);
  }
  // Takes read from a group or from the others unless all sources let that whole class read. With
  // a target of 0644 and a source of 0604, both of group 100, the group loses read and the others
  // keep it, giving 0604: the target's others are not in group 100, so the source's refusal of it
  // does not touch them.
  for (AccessEntry& entry : target.entries) {
    if ((entry.perm & kRead) == 0) continue;
    if (entry.tag == ACL_GROUP_OBJ || entry.tag == ACL_GROUP) {
      gid_t group = entry.tag == ACL_GROUP_OBJ ? target.group : entry.id;
      if (!every([&](const FileAccess& source) { return groupMayRead(source, group); })) {
        entry.perm &= static_cast<std::uint16_t>(~kRead);
      }
    } else if (entry.tag == ACL_OTHER &&
               !every([&](const FileAccess& source) { return openToAll(source, targetGroups); })) {
      entry.perm &= static_cast<std::uint16_t>(~kRead);
    }
  }

  for (const auto& [user, rights] : shut) {
    if (AccessEntry* entry = entryOf(target, ACL_USER, user)) {
      entry->perm &= static_cast<std::uint16_t>(~kRead);
    } else if (namedEntries) {
      // An entry of the user's own overrides their groups and the others' entry, so it repeats
      // what those gave, less read: a user who had 6 gets 2 and can still write.
      target.entries.push_back({ACL_USER,
                                static_cast<std::uint16_t>(classRights(before, rights) & ~kRead),
                                static_cast<std::uint32_t>(user)});
    } else {
      // Without entries of its own, the user's whole class loses the right.
      bool inGroup = std::find(rights.groups.begin(), rights.groups.end(), target.group) !=
                     rights.groups.end();
      entryOf(target, inGroup ? ACL_GROUP_OBJ : ACL_OTHER)->perm &=
          static_cast<std::uint16_t>(~kRead);
    }
  }
  // The kernel refuses a list that has named entries and no mask. The new mask joins all the
  // entries it limits, so it cuts none of them: 4 for the group and 2 for a user make 6.
  if (target.extended() && !entryOf(target, ACL_MASK)) {
    std::uint16_t mask = 0;
    for (const AccessEntry& entry : target.entries) {
      if (isGroupClass(entry)) mask = static_cast<std::uint16_t>(mask | entry.perm);
    }
    target.entries.push_back({ACL_MASK, mask, 0});
  }
  // New entries were put at the end, and the kernel accepts a list only in its own tag order.
  sortEntries(target.entries);
  return target;
}

int applyAccess(int fd, const FileAccess& desired, bool mayBeExtended) {
  if (desired.extended()) {
    std::vector<char> value(sizeof(posix_acl_xattr_header) +
                            desired.entries.size() * sizeof(posix_acl_xattr_entry));
    posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
    std::memcpy(value.data(), &header, sizeof header);
    std::size_t at = sizeof header;
    for (const AccessEntry& entry : desired.entries) {
      bool named = entry.tag == ACL_USER || entry.tag == ACL_GROUP;
      posix_acl_xattr_entry raw{entry.tag, entry.perm,
                                named ? entry.id : static_cast<std::uint32_t>(ACL_UNDEFINED_ID)};
      std::memcpy(value.data() + at, &raw, sizeof raw);
      at += sizeof raw;
    }
    // Setting the list sets the permission bits of the mode with it, so no fchmod follows.
    return ::fsetxattr(fd, kAccessList, value.data(), value.size(), 0) == 0 ? 0 : errno;
  }
  // The old list has to go before the fchmod: while a mask exists, chmod changes the mask in place
  // of the group's entry, and named users would keep their entries. Having no list to remove is no
  // failure.
  if (mayBeExtended && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA &&
      errno != EOPNOTSUPP) {
    return errno;
  }
  return ::fchmod(fd, desired.mode()) == 0 ? 0 : errno;
}

}  // namespace bale
