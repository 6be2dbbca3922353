/*
 * Reads SIDs from the process token and from a handle's security descriptor, and compares them.
 * Each is copied out as bytes, because the system's pointer leads into a local buffer, and an
 * empty vector stands for a failed read. equals takes empty or null as no match, so two unknown
 * owners are never taken for the same one. The token's SIDs are read at first use and kept for the
 * process, a failed read included.
 */
#include "files/win32/owners.h"

namespace bale {

namespace {

// One of the token's SIDs, `which` a TokenUser or TokenOwner record.
std::vector<BYTE> tokenSid(TOKEN_INFORMATION_CLASS which) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<BYTE> record(256);
  DWORD size = 0;
  bool got = ::GetTokenInformation(token, which, record.data(), static_cast<DWORD>(record.size()),
                                   &size) != 0;
  if (!got && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // The failed call left the needed size here, so one retry is enough for a record over 256
    // bytes.
    record.resize(size);
    got = ::GetTokenInformation(token, which, record.data(), static_cast<DWORD>(record.size()),
                                &size) != 0;
  }
  ::CloseHandle(token);
  if (!got) return {};
  PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid
                                : reinterpret_cast<TOKEN_OWNER*>(record.data())->Owner;
  if (!sid || !::IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const BYTE*>(sid);
  return {bytes, bytes + ::GetLengthSid(sid)};
}

bool equals(PSID sid, const std::vector<BYTE>& other) {
  return sid && !other.empty() && ::IsValidSid(sid) &&
         ::EqualSid(sid, const_cast<BYTE*>(other.data()));
}

}  // namespace

std::vector<BYTE> ownerOf(HANDLE handle) {
  std::vector<BYTE> descriptor(256);
  for (;;) {
    DWORD needed = 0;
    if (::GetKernelObjectSecurity(handle, OWNER_SECURITY_INFORMATION, descriptor.data(),
                                  static_cast<DWORD>(descriptor.size()), &needed)) {
      break;
    }
    // Only a larger size leads to another try: 300 needed grows the buffer from 256 to 300, while
    // 256 or less ends here instead of looping forever.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) return {};
    descriptor.resize(needed);
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner ||
      !::IsValidSid(owner)) {
    return {};
  }
  const auto* bytes = static_cast<const BYTE*>(owner);
  return {bytes, bytes + ::GetLengthSid(owner)};
}

const std::vector<BYTE>& runnerUser() {
  static const std::vector<BYTE> user = tokenSid(TokenUser);
  return user;
}

bool isRunners(PSID owner) {
  static const std::vector<BYTE> makes = tokenSid(TokenOwner);
  return equals(owner, runnerUser()) || equals(owner, makes);
}

bool isFolderOwner(PSID owner, const std::vector<BYTE>& folderOwner) {
  BYTE anonymous[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof anonymous;
  // Tested before the comparison, so an anonymous owner is refused even where folderOwner is that
  // same SID.
  if (::CreateWellKnownSid(WinAnonymousSid, nullptr, anonymous, &size) && owner &&
      ::IsValidSid(owner) && ::EqualSid(owner, anonymous)) {
    return false;
  }
  return equals(owner, folderOwner);
}

}  // namespace bale
