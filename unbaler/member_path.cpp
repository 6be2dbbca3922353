#include "unbaler/member_path.h"

#include "base/utf8.h"
#include "files/file.h"

namespace bale {

namespace {

// The rules read only ASCII characters, whose code is the same in a byte
// and in a UTF-16 unit, so one template serves both rule sets.
template <typename Char>
bool isSeparator(Char c) {
  return c == '\\' || c == '/';
}

// True as soon as `test` holds for one component of the name.
template <typename Char, typename Test>
bool anyComponent(std::basic_string_view<Char> name, Test test) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (test(name.substr(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}

template <typename Char>
bool leavesTheFolder(std::basic_string_view<Char> name) {
  return (!name.empty() && isSeparator(name[0])) || (name.size() >= 2 && name[1] == ':') ||
         anyComponent(name, [](std::basic_string_view<Char> component) {
           return component.size() == 2 && component[0] == '.' && component[1] == '.';
         });
}

template <typename Char>
std::basic_string<Char> withSeparators(std::basic_string_view<Char> name, char separator) {
  std::basic_string<Char> path(name);
  for (Char& c : path) {
    if (isSeparator(c)) c = static_cast<Char>(separator);
  }
  return path;
}

// Whether `text` is the ASCII word `upper`, in any letter case.
bool sameLetters(std::u16string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i] >= u'a' && text[i] <= u'z' ? static_cast<char16_t>(text[i] - 32) : text[i];
    if (c != static_cast<unsigned char>(upper[i])) return false;
  }
  return true;
}

// Windows opens the device instead of a file for these, whatever follows the
// first dot.
bool namesDevice(std::u16string_view component) {
  std::u16string_view stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (sameLetters(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  if (!sameLetters(stem.substr(0, 3), "COM") && !sameLetters(stem.substr(0, 3), "LPT")) {
    return false;
  }
  char16_t number = stem[3];
  return (number >= u'1' && number <= u'9') || number == u'\u00B9' || number == u'\u00B2' ||
         number == u'\u00B3';
}

bool refusedOnWindows(std::u16string_view name) {
  for (char16_t c : name) {
    if (c < 32 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos) {
      return true;
    }
  }
  return anyComponent(name, [](std::u16string_view component) {
    // Windows drops a trailing dot or space, so the file would get another name.
    bool trimmed = !component.empty() && (component.back() == u'.' || component.back() == u' ');
    return trimmed || namesDevice(component);
  });
}

}  // namespace

std::optional<std::string> posixMemberPath(std::string_view name) {
  if (leavesTheFolder(name)) return std::nullopt;
  return withSeparators(name, '/');
}

std::optional<std::u16string> windowsMemberPath(std::u16string_view name) {
  if (leavesTheFolder(name) || refusedOnWindows(name)) return std::nullopt;
  return withSeparators(name, '\\');
}

Result<std::string> memberOutputPath(const std::string& name) {
  // On Windows, the name in the ANSI code page, as UTF-8.
  BALE_ASSIGN_OR_RETURN(std::string text, hostNameOfMember(name));
  if constexpr (kWindowsNames) {
    std::optional<std::u16string> wide = utf16FromUtf8(text);
    std::optional<std::u16string> path = wide ? windowsMemberPath(*wide) : std::nullopt;
    std::optional<std::string> shown = path ? utf8FromUtf16(*path) : std::nullopt;
    if (!shown) return makeFailure(kBadFileName, text);
    return *shown;
  } else {
    std::optional<std::string> path = posixMemberPath(text);
    if (!path) return makeFailure(kBadFileName, text);
    return *path;
  }
}

}  // namespace bale
