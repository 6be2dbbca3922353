// Arbitrary bytes as a member's name under both rule sets: an accepted name
// never leaves the archive's folder, and under the Windows rules never names
// a device, a stream or a name Windows would trim; the Windows rules refuse
// only what the POSIX rules refuse or what one of those hazards explains.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "unbaler/member_path.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

std::vector<std::string> split(const std::string& path, char separator) {
  std::vector<std::string> components(1);
  for (char c : path) {
    if (c == separator) {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  return components;
}

// Written apart from the rules under test, as a list of every stem.
bool isDevice(const std::string& component) {
  static const std::set<std::string> devices = [] {
    std::set<std::string> all = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* port : {"COM", "LPT"}) {
      for (const char* number : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xB9", "\xB2",
                                 "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
        all.insert(std::string(port) + number);
      }
    }
    return all;
  }();
  std::string stem = component.substr(0, component.find('.'));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return devices.count(stem) != 0;
}

bool hasWindowsHazard(const std::string& name) {
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || std::string("<>:\"|?*").find(c) != std::string::npos) return true;
  }
  std::string unified = name;
  for (char& c : unified) {
    if (c == '/') c = '\\';
  }
  for (const std::string& component : split(unified, '\\')) {
    if (!component.empty() && (component.back() == '.' || component.back() == ' ')) return true;
    if (isDevice(component)) return true;
  }
  return false;
}

// Checks what holds for every accepted path and answers its components.
std::vector<std::string> checkAccepted(const std::string& path, bale::NameRules rules) {
  char separator = bale::outputSeparator(rules);
  char other = separator == '/' ? '\\' : '/';
  check(path.find(other) == std::string::npos);
  check(path.empty() || path[0] != separator);
  std::vector<std::string> components = split(path, separator);
  for (const std::string& component : components) check(component != "..");
  if (rules == bale::NameRules::kWindows) {
    check(!hasWindowsHazard(path));
  } else {
    check(path.size() < 2 || path[1] != ':');
  }
  return components;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  bale::Result<std::string> posix = bale::memberOutputPath(name, bale::NameRules::kPosix);
  bale::Result<std::string> windows = bale::memberOutputPath(name, bale::NameRules::kWindows);
  for (const bale::Result<std::string>* result : {&posix, &windows}) {
    if (!result->ok()) {
      check(result->failure().number == bale::kBadFileName);
      check(result->failure().subject == name);
    }
  }
  std::vector<std::string> posixComponents;
  if (posix.ok()) posixComponents = checkAccepted(posix.value(), bale::NameRules::kPosix);
  if (windows.ok()) {
    check(posix.ok());
    check(checkAccepted(windows.value(), bale::NameRules::kWindows) == posixComponents);
  } else {
    check(!posix.ok() || hasWindowsHazard(name));
  }
  return 0;
}
