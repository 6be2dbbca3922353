#include "balesmith/filexist.h"

namespace bale {

Presence probeMember(Platform& platform, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  Result<File> file = folder.openFile(name, varf);
  Status status = file.ok() ? file->close() : file.status();
  if (status.ok()) return Presence::kPresent;
  // A link that leads nowhere is there all the same: only a name with no
  // entry at all is an absent member.
  if (status.failure().number == kFileNotFound && !folder.holdsEntry(name)) {
    return Presence::kAbsent;
  }
  platform.errorBox(failureCode(status.failure()), source, varf);
  return Presence::kUnreadable;
}

}  // namespace bale
