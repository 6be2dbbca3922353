#include "frame/source_pick.h"

#include "frame/folder_part.h"

namespace bale {

Result<SourcePick> pickSource(Platform& platform, std::uint32_t flagWord) {
  Result<std::string> path = platform.pickFile(flagWord);
  if (!path.ok()) return path.failure();
  SourcePick pick;
  if (path.value().empty()) return pick;
  pick.path = path.value();
  pick.name = namePart(pick.path);
  Result<Folder> folder = Folder::openFolderOf(pick.path);
  if (!folder.ok()) return folder.failure();
  if (!(flagWord & dialog_flags::kNoChangeDir)) BALE_RETURN_IF_FAILED(folder->enter());
  pick.folder.emplace(std::move(folder.value()));
  return pick;
}

}  // namespace bale
