// Another user's rights taken for a while by root, and given back whole.
#include "files/linux/owner_rights.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <vector>

#include "testing/linux/child_process.h"

namespace bale {
namespace {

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

}  // namespace
}  // namespace bale
