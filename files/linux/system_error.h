// The failure that a POSIX error number means to the user.
#pragma once

#include <string>

#include "base/failure.h"

namespace bale {

// The number in the failure family, with the system's own words kept for
// the report. ENOENT is a missing file, kFileNotFound.
Failure failureFromErrno(int error, const std::string& subject);

// The same for a failed lookup of `name` relative to `folder` (a descriptor,
// or AT_FDCWD): a missing file whose own folder is missing too is kPathNotFound.
Failure failureOfLookup(int error, int folder, const std::string& name, const std::string& subject);

}  // namespace bale
