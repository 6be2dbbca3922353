#include "frame/source_pick.h"

#include "files/folder_part.h"

namespace bale {

Result<SourcePick> pickSource(Platform& platform, std::uint32_t flagWord) {
  BALE_ASSIGN_OR_RETURN(std::string path, platform.pickFile(flagWord));
  SourcePick pick;
  if (path.empty()) return pick;
  pick.path = path;
  pick.name = namePart(pick.path);
  BALE_ASSIGN_OR_RETURN(Folder folder, Folder::openFolderOf(pick.path));
  if (!(flagWord & dialog_flags::kNoChangeDir)) BALE_RETURN_IF_FAILED(folder.enter());
  pick.folder.emplace(std::move(folder));
  return pick;
}

}  // namespace bale
