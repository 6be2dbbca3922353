/*
 * Converts text between UTF-8, UTF-16 and 8-bit code pages, strictly: input that cannot be
 * converted whole gives nothing, not replacement characters. Each conversion calls the system
 * twice, first to measure and then to fill.
 */
#include "files/win32/wide.h"

#include <windows.h>

#include <climits>

namespace bale {

namespace {

std::optional<std::wstring> decode(unsigned codePage, std::string_view bytes) {
  // The system call fails on a zero length, so empty input is answered before it.
  if (bytes.empty()) return std::wstring();
  // The API takes its lengths as int; a longer input would be cut by the cast.
  if (bytes.size() > INT_MAX) return std::nullopt;
  int in = static_cast<int>(bytes.size());
  // With an explicit length no terminator is counted, so n is exactly the size of the string.
  int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), in, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), in, out.data(), n) != n) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::wstring> widen(std::string_view utf8) {
  return decode(CP_UTF8, utf8);
}

std::optional<std::string> narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > INT_MAX) return std::nullopt;
  int in = static_cast<int>(utf16.size());
  int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, nullptr, 0,
                                nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), in, out.data(), n, nullptr,
                            nullptr) != n) {
    return std::nullopt;
  }
  return out;
}

// Goes through UTF-16, as Windows has no direct conversion between two 8-bit encodings.
std::optional<std::string> fromCodePage(unsigned codePage, std::string_view bytes) {
  std::optional<std::wstring> wide = decode(codePage, bytes);
  if (!wide) return std::nullopt;
  return narrow(*wide);
}

}  // namespace bale
