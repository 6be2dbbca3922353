// How paths read on Linux. Every host folder of files/ has a path_rules.h;
// the build puts the host's own on the include path, for files/ alone.
#pragma once

#include <string_view>

namespace bale::path_rules {

// What separates the folders of a path; the first is the one written.
inline constexpr std::string_view kFolderSeparators = "/";

// Names are bytes, judged as they are: not as Windows sees them.
inline constexpr bool kWindowsNames = false;

}  // namespace bale::path_rules
