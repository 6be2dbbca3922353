#pragma once

#include <string>

#include "base/result.h"

namespace bale {

// The pick of a path given on the command line: the path made absolute as
// it stands, a folder answering itself with a trailing separator (so that
// its folder part is the folder itself).
Result<std::string> pickGivenPath(const std::string& path);

}  // namespace bale
