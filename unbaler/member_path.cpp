#include "unbaler/member_path.h"

namespace bale {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool hasParentComponent(const std::string& name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (name.compare(start, i - start, "..") == 0 && i - start == 2) return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

Result<std::string> memberOutputPath(const std::string& name) {
  bool refused = (!name.empty() && isSeparator(name[0])) || (name.size() >= 2 && name[1] == ':') ||
                 hasParentComponent(name);
  if (refused) return makeFailure(kBadFileName, name);
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace bale
