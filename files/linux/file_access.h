// Who may read a file, as the kernel judges it: its owner, group and
// permission bits together with its access control list. An output whose
// bytes come from other files is given no reader those files do not have.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

namespace bale {

struct AccessEntry {
  std::uint16_t tag;   // ACL_USER_OBJ to ACL_OTHER, as <linux/posix_acl.h> numbers them
  std::uint16_t perm;  // ACL_READ, ACL_WRITE, ACL_EXECUTE
  std::uint32_t id;    // the user or group a named entry names

  bool operator==(const AccessEntry&) const = default;
};

struct FileAccess {
  uid_t owner = 0;
  gid_t group = 0;
  // The owner's, the group's and the others' entries always, named users
  // and groups with their mask where there are any, in the kernel's order.
  std::vector<AccessEntry> entries;

  static FileAccess ofMode(uid_t owner, gid_t group, mode_t mode);
  // Named entries, or a mask: more than permission bits can say.
  bool extended() const;
  // The permission bits the entries come to, as stat shows them.
  mode_t mode() const;
  // As chmod leaves it: the owner's, the mask's (or the group's) and the
  // others' entries set from `mode`, the named ones kept.
  void setMode(mode_t mode);

  bool operator==(const FileAccess&) const = default;
};

// The access of the file `fd` holds (an O_PATH descriptor too), whose stat
// is `info`; `mayHaveList`: its file system keeps access control lists,
// which are then read. One that cannot be read leaves the file to its
// owner alone.
FileAccess accessOf(int fd, const struct stat& info, bool mayHaveList = true);

// What a file created with mode 0666 in a folder gets there.
struct NewFileAccess {
  mode_t mode;    // the umask or the folder's default access control list applied
  bool inherits;  // named entries of that default list come with it
  bool lists;     // the file system keeps access control lists
};
NewFileAccess newFileAccessIn(int folder);

// `target` with every read right taken away that would let someone read it
// who may not read each of `sources`. A file's owner counts as able to read
// it, as they may give themselves the right. `namedEntries`: whether the
// target may be given entries of its own for users the sources shut out;
// without, the group's or the others' right goes instead.
FileAccess narrowedToReadersOf(FileAccess target, std::span<const FileAccess> sources,
                               bool namedEntries);

// Gives the file `fd` the access `desired`; `mayBeExtended`: it may hold
// named entries now, which permission bits alone would leave. The errno,
// 0 when done; EOPNOTSUPP where the file system keeps no access control
// lists and `desired` needs one.
int applyAccess(int fd, const FileAccess& desired, bool mayBeExtended);

}  // namespace bale
