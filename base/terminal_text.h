// Names and paths from outside (an archive's members, a user's files) on a
// terminal line, escaped as tar escapes names: they can neither drive the
// terminal nor break the line into more lines.
#pragma once

#include <string>
#include <string_view>

namespace bale {

// The most bytes of a name or path that a line or a box shows. A longer one
// is cut there, at the start of a character, and kCutMark follows it.
inline constexpr std::size_t kLongestShown = 4096;
inline constexpr std::string_view kCutMark = "[...]";

// `text` as a box shows it: whole, or cut and marked.
std::string shownText(std::string_view text);

// `\\` for a backslash; \a \b \f \n \r \t \v; any other control byte, every
// byte of a C1 control (U+0080..U+009F) and every byte that is not part of
// valid UTF-8 as \ooo. Everything else, other scripts included, stays.
// Cut and marked as shownText cuts it.
std::string terminalSafe(std::string_view text);

}  // namespace bale
