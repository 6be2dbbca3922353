#pragma once

#include <cstdint>
#include <string>

#include "frame/result.h"

namespace bale {

// The pick of a path given on the command line: the path made absolute, a
// folder answering itself with a trailing separator (so that its folder part
// is the folder itself). Unless the flag word holds kNoChangeDir, its folder
// becomes the current directory, as after a pick in the dialog.
Result<std::string> pickGivenPath(const std::string& path, std::uint32_t flagWord);

}  // namespace bale
