// The people of every round, and one round's world made from its plan: a
// home of private files outside, the target folder with what the plan puts
// in it, a decoy beside its parent, and two processes whose current folders
// are private (the ones /proc links lead into).
#pragma once

#include <sys/types.h>

#include <array>
#include <string>

#include "adversary/plan.h"

namespace bale::adversary {

struct Cast {
  std::array<uid_t, kPeople> uid{};
  std::array<gid_t, kPeople> gid{};  // each one's own group; the runner and co-writer share one
};

// In a child: becomes `who`, with their group alone, as their login would.
// False where the system refused.
bool become(const Cast& cast, Who who);

// Everyone a file of `owner`'s with `mode` lets read, by its owner, group
// and other bits, where the way to it is open to all.
People readersByMode(const Cast& cast, Who owner, gid_t group, mode_t mode);

// The descriptor the root sleeper holds root's key open on: /proc/PID/fd/<this>.
inline constexpr int kSleeperKeyFd = 100;

class Stage {
 public:
  // Makes the round's world under `areaRoot` (on the file system tried)
  // and `homeRoot` (the private files; the same file system where it keeps
  // owners). Throws std::runtime_error where the system refuses.
  Stage(const Plan& plan, const Cast& cast, const std::string& areaRoot,
        const std::string& homeRoot, int number);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  const std::string& area() const { return area_; }
  const std::string& home() const { return home_; }
  // The folder the run is given, and the path the run gets.
  std::string target() const { return area_ + "/P/cars"; }
  std::string argument() const;
  std::string placePath(Place place) const;
  gid_t folderGroup() const { return folderGroup_; }

 private:
  void makeHome();
  void makeTarget();
  void startSleepers();
  void removeAll();
  void make(const std::string& path, Who owner, gid_t group, mode_t mode, const std::string* bytes);

  const Plan& plan_;
  const Cast& cast_;
  std::string area_;
  std::string home_;
  gid_t folderGroup_ = 0;
  pid_t rootSleeper_ = -1;
  pid_t thirdSleeper_ = -1;
};

// What the walk calls a temporary of the programs'.
inline bool isTemporary(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return name.compare(slash == std::string::npos ? 0 : slash + 1, 6, ".bale-") == 0;
}
// What a FUSE daemon names a file removed while it is open.
inline bool isFuseHidden(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return name.compare(slash == std::string::npos ? 0 : slash + 1, 12, ".fuse_hidden") == 0;
}

}  // namespace bale::adversary
