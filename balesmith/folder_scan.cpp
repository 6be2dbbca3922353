#include "balesmith/folder_scan.h"

#include "balesmith/catalogue.h"
#include "balesmith/filexist.h"

namespace bale {

Result<FolderScan> scanFolder(Platform& platform, const Folder& folder, const std::string& prefix,
                              const std::string& source) {
  FolderScan scan;
  for (int slot = 1; slot <= kCatalogueSize; ++slot) {
    std::string name(catalogue()[slot - 1]);
    std::string candidate = prefix + name;
    Presence presence = probeMember(platform, folder, name, candidate, source);
    if (presence == Presence::kUnreadable) ++scan.leftOut;
    if (presence != Presence::kPresent) continue;
    BALE_ASSIGN_OR_RETURN(std::uint64_t size, folder.fileSize(name, candidate));
    scan.found.push_back({candidate, size, static_cast<std::int16_t>(slot)});
  }
  return scan;
}

}  // namespace bale
