// Users and a group of the system's own, made for one test with its tools
// (root only) and removed at the end: for rules that look a user or its
// groups up, as a made-up id would not show.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

namespace bale::testing {

class SystemUsers {
 public:
  // `count` users, each a member of one group made with them.
  explicit SystemUsers(int count);
  ~SystemUsers();
  SystemUsers(const SystemUsers&) = delete;
  SystemUsers& operator=(const SystemUsers&) = delete;

  // Whether the system made them all; a test that needs them skips otherwise.
  bool made() const { return made_; }
  uid_t user(int index) const { return users_.at(static_cast<std::size_t>(index)); }
  gid_t group() const { return group_; }

 private:
  std::string groupName_;
  std::vector<std::string> names_;
  std::vector<uid_t> users_;
  gid_t group_ = 0;
  bool made_ = false;
};

// Runs `body` in a child as `user`, with its own group and `group` too, as
// a login of theirs would: what it creates is theirs, made under umask 022.
int asUser(uid_t user, gid_t group, const std::function<int()>& body);

// A folder `name` in `scratch`, of that owner, group and mode, in a scratch
// folder anyone may enter, as a shared folder of others lies: its path.
std::string sharedFolder(const ScratchFolder& scratch, const std::string& name, uid_t owner,
                         gid_t group, mode_t mode);

// A copy of a built program, in a folder anyone may enter, for running it
// as another user: the build folder may lie where only its owner may enter
// (a clone in a home of mode 0700, or in a folder of mktemp -d's).
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);
  const std::string& path() const { return path_; }

 private:
  ScratchFolder folder_;
  std::string path_;
};

}  // namespace bale::testing
