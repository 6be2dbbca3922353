// The two halves of a path as this host separates them: the folder part,
// up to and including the last separator, and the name after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "path_rules.h"  // the host's own, from files/<host>/

namespace bale {

// What separates the folders of a path here; the first is the one written.
inline constexpr std::string_view kFolderSeparators = path_rules::kFolderSeparators;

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

// `path` ending in a separator, so that a name may follow it; empty, the
// current folder, stays empty.
inline std::string withSeparator(std::string path) {
  if (!path.empty() && kFolderSeparators.find(path.back()) == std::string_view::npos) {
    path += kFolderSeparators[0];
  }
  return path;
}

// The folders `relative` passes through, in order, without empty and "."
// components; nothing when one is "..", which could lead out.
inline std::optional<std::vector<std::string>> componentsBeneath(const std::string& relative) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of(kFolderSeparators, start);
    if (end == std::string::npos) end = relative.size();
    std::string component = relative.substr(start, end - start);
    start = end + 1;
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") components.push_back(std::move(component));
  }
  return components;
}

}  // namespace bale
