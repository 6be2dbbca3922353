// The existence probe: a member is present when its file opens for reading.
#pragma once

#include <string>

#include "frame/platform.h"

namespace bale {

// True when `varf` is a regular file that opens for reading. A missing file
// answers false silently; any other failure is shown in an error box titled
// `source`, then answers false.
bool filexist(Platform& platform, const std::string& varf, const std::string& source);

// The probe's box text: "Error # <number> : <description>", nothing more.
std::string probeMessage(const Failure& failure);

}  // namespace bale
