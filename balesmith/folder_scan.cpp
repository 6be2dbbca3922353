#include "balesmith/folder_scan.h"

#include "balesmith/catalogue.h"
#include "balesmith/filexist.h"
#include "frame/file.h"

namespace bale {

Result<std::vector<FoundMember>> scanFolder(Platform& platform, const std::string& prefix,
                                            const std::string& source) {
  std::vector<FoundMember> found;
  for (int slot = 1; slot <= kCatalogueSize; ++slot) {
    std::string candidate = prefix + std::string(catalogue()[slot - 1]);
    if (!filexist(platform, candidate, source)) continue;
    Result<std::uint64_t> size = fileSize(candidate);
    if (!size.ok()) return size.failure();
    found.push_back({candidate, size.value(), static_cast<std::int16_t>(slot)});
  }
  return found;
}

}  // namespace bale
