/*
 * Turns an answered path into a SourcePick. Both pickSource overloads only obtain the path, from
 * the dialog or from the command line, and holdPicked does the rest.
 */
#include "frame/source_pick.h"

#include "files/folder_part.h"
#include "frame/given_path.h"

namespace bale {

Result<SourcePick> holdPicked(const std::string& answer, std::uint32_t flagWord) {
  SourcePick pick;
  // A success without a folder, so chosen() is false.
  if (answer.empty()) return pick;
  pick.path = answer;
  pick.name = namePart(pick.path);
  BALE_ASSIGN_OR_RETURN(Folder folder, Folder::openFolderOf(pick.path));
  // Entered while `folder` still owns the folder; the next line moves it away.
  if (!DialogOptions::of(flagWord).noChangeDir) BALE_RETURN_IF_FAILED(folder.enter());
  pick.folder.emplace(std::move(folder));
  return pick;
}

Result<SourcePick> pickSource(Desktop& desktop, std::uint32_t flagWord) {
  BALE_ASSIGN_OR_RETURN(std::string path, desktop.pickFile(flagWord));
  return holdPicked(path, flagWord);
}

Result<SourcePick> pickSource(const std::string& givenPath, std::uint32_t flagWord) {
  BALE_ASSIGN_OR_RETURN(std::string path, pickGivenPath(givenPath));
  return holdPicked(path, flagWord);
}

}  // namespace bale
