#include "unbaler/member_path.h"

#include <string_view>

namespace bale {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// True as soon as `test` holds for one component of the name.
template <typename Test>
bool anyComponent(std::string_view name, Test test) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (test(name.substr(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}

bool leavesTheFolder(std::string_view name) {
  return (!name.empty() && isSeparator(name[0])) || (name.size() >= 2 && name[1] == ':') ||
         anyComponent(name, [](std::string_view component) { return component == ".."; });
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Windows opens the device instead of a file for these, whatever follows the
// first dot. The superscripts are matched both as code page 1252 bytes and
// as UTF-8, since the host may hand names to the system in either.
bool namesDevice(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (sameLetters(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  std::string_view port = stem.substr(0, 3);
  if (!sameLetters(port, "COM") && !sameLetters(port, "LPT")) return false;
  std::string_view number = stem.substr(3);
  if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
  for (std::string_view superscript :
       {"\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
    if (number == superscript) return true;
  }
  return false;
}

bool refusedOnWindows(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 ||
        std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return anyComponent(name, [](std::string_view component) {
    // Windows drops a trailing dot or space, so the file would get another name.
    bool trimmed = !component.empty() && (component.back() == '.' || component.back() == ' ');
    return trimmed || namesDevice(component);
  });
}

}  // namespace

Result<std::string> memberOutputPath(const std::string& name, NameRules rules) {
  if (leavesTheFolder(name) || (rules == NameRules::kWindows && refusedOnWindows(name))) {
    return makeFailure(kBadFileName, name);
  }
  std::string path = name;
  for (char& c : path) {
    if (isSeparator(c)) c = outputSeparator(rules);
  }
  return path;
}

}  // namespace bale
