#pragma once

#include <string>

#include "base/result.h"

namespace bale {

// The pick of a path given on the command line, taken as it stands, with no
// tidying of "." or ".."; a folder answers itself with a trailing separator
// (so that its folder part is the folder itself). A relative path stays
// relative where the current directory may be renamed under the run, and
// is made absolute where the system holds it against that.
Result<std::string> pickGivenPath(const std::string& path);

}  // namespace bale
