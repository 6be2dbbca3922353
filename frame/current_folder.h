#pragma once

#include <string>

#include "frame/result.h"

namespace bale {

// Makes the folder of `path` the process's current directory: the effect of
// a pick without kNoChangeDir.
Status enterFolderOf(const std::string& path);

}  // namespace bale
