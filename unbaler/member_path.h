// Turns a member's name into the path of its output file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/file.h"  // kWindowsNames: whether this host judges names as Windows sees them

namespace bale {

// The separator between the components of an output path on this host.
inline constexpr char kOutputSeparator = kWindowsNames ? '\\' : '/';

// The output path of the member `name` (the archive's bytes) in this host's
// path text, or kBadFileName. On POSIX hosts the bytes are judged by
// posixMemberPath. On Windows they are first taken in the system's ANSI code
// page (kBadFileName where they do not convert, naming the bytes), and the
// UTF-16 name that Windows will see is judged by windowsMemberPath (a
// refusal names that text).
Result<std::string> memberOutputPath(const std::string& name);

// "\" and "/" both separate components of a name under both rule sets. Both
// refuse a name that begins with a separator, has a colon as its second
// character, or has a ".." component. The POSIX rules keep any other name
// byte for byte, each separator becoming "/".
std::optional<std::string> posixMemberPath(std::string_view name);

// The Windows rules judge the UTF-16 name and also refuse:
//  - a colon anywhere, any of < > " | ? *, and any character below U+0020;
//  - a component ending in a dot or a space (".", "...", "car.viv.", "a ");
//  - a component naming a device: the part before its first dot, less any
//    trailing spaces, is CON, PRN, AUX, NUL, CONIN$, CONOUT$, or COM or LPT
//    followed by a digit 1 to 9 or a superscript one, two or three (U+00B9,
//    U+00B2, U+00B3), in any letter case.
// Any other name is kept as it is, each separator becoming "\". A name the
// Windows rules accept, the POSIX rules accept too in UTF-8, with the same
// components.
std::optional<std::u16string> windowsMemberPath(std::u16string_view name);

}  // namespace bale
