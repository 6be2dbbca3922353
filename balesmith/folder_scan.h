// Looks for the 34 catalogue names, in catalogue order, in one folder.
#pragma once

#include <string>
#include <vector>

#include "balesmith/found_member.h"
#include "frame/platform.h"

namespace bale {

// Probes every catalogue name under `prefix` and records each one present
// with its size, in catalogue order. Only a failing size query of a file
// just found ends the scan.
Result<std::vector<FoundMember>> scanFolder(Platform& platform, const std::string& prefix,
                                            const std::string& source);

}  // namespace bale
