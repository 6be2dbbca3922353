// How paths read on Windows. Every host folder of files/ has a
// path_rules.h; the build puts the host's own on the include path, for
// files/ alone.
#pragma once

#include <string_view>

namespace bale::path_rules {

// What separates the folders of a path; the first is the one written.
inline constexpr std::string_view kFolderSeparators = "\\/";

// An archive's 8-bit names are judged as the UTF-16 names Windows will see.
inline constexpr bool kWindowsNames = true;

}  // namespace bale::path_rules
