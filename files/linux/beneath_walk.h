// The lookup beneath a folder done one component at a time, for kernels
// without openat2; every link is refused, even one that stays inside.
#pragma once

#include <string>

#include "files/folder.h"

namespace bale {

Result<Folder> openBeneathByWalk(const Folder& folder, const std::string& relative,
                                 const std::string& subject);

}  // namespace bale
