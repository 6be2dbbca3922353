// Text at the Win32 boundary: the programs hold UTF-8, the wide API wants
// UTF-16, and an archive's 8-bit names are in the system's ANSI code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bale {

// Nothing when the input is not valid UTF-8: a path must round-trip or be
// refused, never be guessed at.
std::optional<std::wstring> widen(std::string_view utf8);

// Lone surrogates cannot become UTF-8 and give nothing.
std::optional<std::string> narrow(std::wstring_view utf16);

// Bytes in `codePage` (CP_ACP for the system's own) as UTF-8.
std::optional<std::string> fromCodePage(unsigned codePage, std::string_view bytes);

}  // namespace bale
