// Turns a member's name into the path of its output file.
#pragma once

#include <string>

#include "base/result.h"

namespace bale {

// Refuses (kBadFileName) a name that begins with a separator, has a colon as
// its second character, or has a ".." component, "\" and "/" both counting
// as separators. Any other name is kept byte for byte, each backslash
// becoming this host's separator.
Result<std::string> memberOutputPath(const std::string& name);

}  // namespace bale
