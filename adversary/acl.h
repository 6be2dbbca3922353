// An access ACL in the kernel's own form (system.posix_acl_access), so that
// no ACL library is needed: the file's mode as entries, and one user shut
// out by an entry of their own.
#pragma once

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace bale::adversary {

inline std::string aclShuttingOut(uid_t user, mode_t mode) {
  std::string value;
  auto put32 = [&](std::uint32_t word) {
    for (int i = 0; i < 4; ++i) value += static_cast<char>((word >> (8 * i)) & 0xFF);
  };
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    value += static_cast<char>(tag & 0xFF);
    value += static_cast<char>(tag >> 8);
    value += static_cast<char>(perm & 0xFF);
    value += static_cast<char>(perm >> 8);
    put32(id);
  };
  const auto undefined = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
  put32(POSIX_ACL_XATTR_VERSION);
  entry(ACL_USER_OBJ, (mode >> 6) & 7, undefined);
  entry(ACL_USER, 0, user);
  entry(ACL_GROUP_OBJ, (mode >> 3) & 7, undefined);
  entry(ACL_MASK, (mode >> 3) & 7, undefined);
  entry(ACL_OTHER, mode & 7, undefined);
  return value;
}

}  // namespace bale::adversary
