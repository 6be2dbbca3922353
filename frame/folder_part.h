// The two halves of a path as this host separates them: the folder part,
// up to and including the last separator, and the name after it.
#pragma once

#include <string>
#include <string_view>

namespace bale {

#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "\\/";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// Empty when the path has no separator.
inline std::string folderPart(const std::string& path) {
  std::size_t last = path.find_last_of(kFolderSeparators);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Empty when the path ends in a separator.
inline std::string namePart(const std::string& path) {
  std::size_t last = path.find_last_of(kFolderSeparators);
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace bale
