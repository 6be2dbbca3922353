/*
 * Hands the chosen path to folderPart, which makes the cut.
 */
#include "balesmith/folder_prefix.h"

#include "files/folder_part.h"

namespace bale {

std::string folderPrefix(const std::string& chosenPath) {
  return folderPart(chosenPath);
}

}  // namespace bale
