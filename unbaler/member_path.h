// Turns a member's name into the path of its output file.
#pragma once

#include <string>

#include "base/result.h"

namespace bale {

// Which system's names the output path must be safe on. Both rule sets are
// plain functions of the name, so each is tested on every host.
enum class NameRules { kPosix, kWindows };

#ifdef _WIN32
inline constexpr NameRules kHostNameRules = NameRules::kWindows;
#else
inline constexpr NameRules kHostNameRules = NameRules::kPosix;
#endif

// The separator between the components of an output path.
constexpr char outputSeparator(NameRules rules) {
  return rules == NameRules::kWindows ? '\\' : '/';
}

// "\" and "/" both separate components of a name. Both rule sets refuse
// (kBadFileName) a name that begins with a separator, has a colon as its
// second character, or has a ".." component. The Windows rules also refuse:
//  - a colon anywhere, any of < > " | ? *, and any byte from 0 to 31;
//  - a component ending in a dot or a space (".", "...", "car.viv.", "a ");
//  - a component naming a device: the part before its first dot, less any
//    trailing spaces, is CON, PRN, AUX, NUL, CONIN$, CONOUT$, or COM or LPT
//    followed by a digit 1 to 9 or a superscript one, two or three (the
//    bytes B9, B2, B3 of code page 1252, or the same characters in UTF-8),
//    in any letter case.
// Any other name is kept byte for byte, each separator becoming
// outputSeparator(rules). A name the Windows rules accept, the POSIX rules
// accept too, with the same components.
Result<std::string> memberOutputPath(const std::string& name, NameRules rules);

inline Result<std::string> memberOutputPath(const std::string& name) {
  return memberOutputPath(name, kHostNameRules);
}

}  // namespace bale
