// Reading a folder on its owner's behalf: a run by root (or by anyone) in a
// folder another user owns must not put into its output bytes that user
// could not read, through a link they placed there.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/linux/signal_cleanup.h"

namespace bale {

struct OwnerRights {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;

  // The rights of `user`, or nothing where reading with the run's own
  // rights gives that user nothing more: the run is that user, or the user
  // is root, who reads everything.
  static std::optional<OwnerRights> of(uid_t user);
  // The rights of `user` as the system lists them: no group of anybody's
  // for a user it does not list.
  static OwnerRights listed(uid_t user);
};

// The owner's rights taken by this thread for file lookups, where the
// process may take them (root may), and given back at the end of its scope:
// the owner's file-system ids and groups and none of the run's capabilities,
// so that nothing of root's (reading another process's /proc entries, say)
// comes with them. Signals are held meanwhile, so that no handler acts with
// them.
class AsOwner {
 public:
  explicit AsOwner(const OwnerRights& rights);
  ~AsOwner() { giveBack(); }
  AsOwner(const AsOwner&) = delete;
  AsOwner& operator=(const AsOwner&) = delete;

  // Whether the kernel now judges lookups as it would the owner's.
  bool taken() const { return taken_; }
  void giveBack();

 private:
  std::optional<SignalHold> hold_;
  std::vector<gid_t> savedGroups_;
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> savedCapabilities_{};
  bool groupsSet_ = false;
  bool idsSet_ = false;
  bool capabilitiesDropped_ = false;
  bool taken_ = false;
  uid_t savedUid_ = 0;
  gid_t savedGid_ = 0;
};

// For a process that could not take the owner's rights: whether the owner
// could read `reached`, where `name` in `folder` led, judged by its owner
// and mode. It may be the owner's own file; or one anyone may read, lying in
// the folder itself and not behind a link, whose way the owner may not have.
// Group rights are not known here, so they grant nothing.
bool ownerMayRead(const OwnerRights& rights, int folder, const std::string& name,
                  const struct stat& reached);

enum class LinksFollowed {
  kAsPlaced,  // each link as its owner could, or no link at all
  kRefused,   // a link's owner could not, or the run cannot take their rights
  kMoved,     // the way no longer leads to the file opened
};

// Whether `name` in `folder`, which the run opened as `reached`, leads
// there through links each of whose owners could follow it from where it
// lies, as the kernel's protected_symlinks thinks of a link: as much as its
// owner may read. A link of the run's, of the folder owner's or of root's
// asks nothing more; a link of /proc's on the way is refused, whoever's.
LinksFollowed judgeLinks(int folder, const std::string& name, const FileIdentity& reached);

}  // namespace bale
