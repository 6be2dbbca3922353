// Arbitrary bytes as a member's name under both rule sets. The POSIX rules
// take the bytes; the Windows rules take UTF-16 names, as Windows sees a
// name once converted from any code page: the bytes read as UTF-16 units
// two by two, and the bytes' own text where they are UTF-8. An accepted
// name never leaves the archive's folder, and under the Windows rules never
// names a device, a stream or a name Windows would trim; the Windows rules
// refuse only what the POSIX rules refuse or what one of those hazards
// explains.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "unbaler/member_path.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

template <typename Text>
std::vector<Text> split(const Text& path, typename Text::value_type separator) {
  std::vector<Text> components(1);
  for (auto c : path) {
    if (c == separator) {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  return components;
}

// Written apart from the rules under test, as a list of every stem.
bool isDevice(const std::u16string& component) {
  static const std::set<std::u16string> devices = [] {
    std::set<std::u16string> all = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const char16_t* port : {u"COM", u"LPT"}) {
      for (const char16_t* number : {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9",
                                     u"\u00B9", u"\u00B2", u"\u00B3"}) {
        all.insert(std::u16string(port) + number);
      }
    }
    return all;
  }();
  std::u16string stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  for (char16_t& c : stem) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return devices.count(stem) != 0;
}

bool hasWindowsHazard(const std::u16string& name) {
  for (char16_t c : name) {
    if (c < 32 || std::u16string(u"<>:\"|?*").find(c) != std::u16string::npos) return true;
  }
  std::u16string unified = name;
  for (char16_t& c : unified) {
    if (c == u'/') c = u'\\';
  }
  for (const std::u16string& component : split(unified, u'\\')) {
    if (!component.empty() && (component.back() == u'.' || component.back() == u' ')) return true;
    if (isDevice(component)) return true;
  }
  return false;
}

template <typename Text>
void checkStaysInside(const Text& path, typename Text::value_type separator) {
  typename Text::value_type other = separator == '/' ? '\\' : '/';
  check(path.find(other) == Text::npos);
  check(path.empty() || path[0] != separator);
  for (const Text& component : split(path, separator)) {
    check(component.size() != 2 || component[0] != '.' || component[1] != '.');
  }
}

void checkWindows(const std::u16string& name) {
  std::optional<std::u16string> windows = bale::windowsMemberPath(name);
  std::optional<std::string> utf8 = bale::utf8FromUtf16(name);
  std::optional<std::string> posix =
      utf8 ? bale::posixMemberPath(*utf8) : std::optional<std::string>();
  if (!windows) {
    check(!utf8 || !posix || hasWindowsHazard(name));
    return;
  }
  checkStaysInside(*windows, u'\\');
  check(!hasWindowsHazard(*windows));
  // The same name in UTF-8 passes the POSIX rules, component for component.
  if (utf8) {
    check(posix.has_value());
    std::optional<std::string> converted = bale::utf8FromUtf16(*windows);
    check(converted.has_value());
    check(split(*converted, '\\') == split(*posix, '/'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::string> posix = bale::posixMemberPath(name)) {
    checkStaysInside(*posix, '/');
    check(posix->size() < 2 || (*posix)[1] != ':');
  }

  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  checkWindows(units);
  if (std::optional<std::u16string> text = bale::utf16FromUtf8(name)) {
    check(bale::utf8FromUtf16(*text) == name);
    checkWindows(*text);
  }
  return 0;
}
