// Who may read a new file whose bytes came from others: the kernel's rules
// for modes and access control lists, weighed against every source.
#include "files/linux/file_access.h"

#include <gtest/gtest.h>
#include <linux/posix_acl.h>

#include <string>
#include <vector>

namespace bale {
namespace {

// Made up, so that the system lists no groups of theirs.
constexpr uid_t kEve = 5001;
constexpr uid_t kBob = 5002;
constexpr gid_t kShare = 5100;
constexpr gid_t kOthers = 5101;

// `mode`, and named entries given as (tag, perm, id), with a mask where
// there are any.
FileAccess access(uid_t owner, gid_t group, mode_t mode, std::vector<AccessEntry> named = {},
                  int mask = -1) {
  // The three base entries take their bits from the mode, so 0640 gives the owner 6, the group 4
  // and the others 0. With no named entries the mask argument goes unused.
  FileAccess made = FileAccess::ofMode(owner, group, mode);
  if (named.empty()) return made;
  made.entries.insert(made.entries.end(), named.begin(), named.end());
  // A negative mask means the case gave none, and 7 then limits nothing. A mask of 0 is kept as
  // given, since it matters: a named user's 4 under it comes to no right at all.
  made.entries.push_back({ACL_MASK, static_cast<std::uint16_t>(mask < 0 ? 7 : mask), 0});
  FileAccess sorted = FileAccess::ofMode(owner, group, mode);
  sorted.entries.clear();
  // Equality compares the entries in sequence, so the appended ones have to move to their places
  // between the base entries. Entries of one tag keep the order the case gave them; they are not
  // sorted by id.
  for (std::uint16_t tag :
       {ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ, ACL_GROUP, ACL_MASK, ACL_OTHER}) {
    for (const AccessEntry& entry : made.entries) {
      if (entry.tag == tag) sorted.entries.push_back(entry);
    }
  }
  return sorted;
}

// Each case compares the whole resulting access, owner and group included, so taking away too much
// fails just as leaving too much does.
TEST(NarrowedToReadersOf, GivesNoReaderThatASourceShutsOut) {
  struct Case {
    const char* what;
    FileAccess target;
    std::vector<FileAccess> sources;
    // When false, kEve cannot get an entry of her own. She is neither the target's owner nor known
    // to be in kShare, so she counts among the others, and their 4 goes: 0644 becomes 0640.
    bool namedEntries;
    FileAccess expected;
  };
  // Only read rights go. Beside a 0600 source, 0664 becomes 0620: the group's 6 loses 4 and keeps
  // 2, the others' 4 becomes 0. Likewise kBob's own 6 becomes 2 while the mask stays 6.
  const Case cases[] = {
      {"sources anyone may read",
       access(0, 0, 0644),
       {access(7, 7, 0644), access(0, 0, 0444)},
       true,
       access(0, 0, 0644)},
      {"a source its owner's alone: the write bits stay",
       access(0, kShare, 0664),
       {access(0, 0, 0644), access(0, 0, 0600)},
       true,
       access(0, kShare, 0620)},
      {"a source for its group alone, the target's group",
       access(0, kShare, 0644),
       {access(7, kShare, 0640)},
       true,
       access(0, kShare, 0640)},
      {"a source for another group alone",
       access(0, kShare, 0644),
       {access(7, kOthers, 0640)},
       true,
       access(0, kShare, 0600)},
      // Members of a group a file names are judged by that group alone.
      {"a source that shuts its group out and lets others in",
       access(0, kShare, 0644),
       {access(7, kShare, 0604)},
       true,
       access(0, kShare, 0604)},
      {"a source that shuts another group out",
       access(0, kShare, 0644),
       {access(7, kOthers, 0604)},
       true,
       access(0, kShare, 0600)},
      {"a source's list shuts one user out",
       access(0, 0, 0644),
       {access(7, 7, 0644, {{ACL_USER, 0, kEve}})},
       true,
       access(0, 0, 0644, {{ACL_USER, 0, kEve}}, 4)},
      {"the mask shuts a named user out",
       access(0, 0, 0644),
       {access(7, 7, 0604, {{ACL_USER, 4, kEve}}, 0)},
       true,
       access(0, 0, 0600, {{ACL_USER, 0, kEve}}, 0)},
      {"the target's own entry for a user a source shuts out",
       access(0, 0, 0644, {{ACL_USER, 6, kBob}}, 6),
       {access(7, 7, 0644, {{ACL_USER, 0, kBob}})},
       true,
       access(0, 0, 0644, {{ACL_USER, 2, kBob}}, 6)},
      {"the target's own entry that shuts a user out stays",
       access(0, 0, 0644, {{ACL_USER, 0, kEve}}, 4),
       {access(0, 0, 0644)},
       true,
       access(0, 0, 0644, {{ACL_USER, 0, kEve}}, 4)},
      {"the target's named group, which a source lets read",
       access(0, 0, 0640, {{ACL_GROUP, 4, kOthers}}, 4),
       {access(7, kOthers, 0640)},
       true,
       access(0, 0, 0600, {{ACL_GROUP, 4, kOthers}}, 4)},
      {"without lists of its own: the class of the user shut out",
       access(0, kShare, 0644),
       {access(7, 7, 0644, {{ACL_USER, 0, kEve}})},
       false,
       access(0, kShare, 0640)},
      {"a file's owner reads it, as they may give themselves the right",
       access(0, 0, 0644),
       {access(kEve, 7, 0044)},
       true,
       access(0, 0, 0644)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileAccess given = narrowedToReadersOf(c.target, c.sources, c.namedEntries);
    // The message shows permission bits only, in octal; two accesses that differ just in a named
    // entry can print the same number there.
    EXPECT_EQ(given, c.expected) << std::oct << given.mode() << " for " << c.expected.mode();
  }
}

}  // namespace
}  // namespace bale
