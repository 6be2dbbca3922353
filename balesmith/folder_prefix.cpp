#include "balesmith/folder_prefix.h"

namespace bale {

std::string folderPrefix(const std::string& chosenPath) {
  std::size_t last = chosenPath.rfind('/');
  return last == std::string::npos ? std::string() : chosenPath.substr(0, last + 1);
}

}  // namespace bale
