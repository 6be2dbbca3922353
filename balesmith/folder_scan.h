// Looks for the 34 catalogue names, in catalogue order, in one folder.
#pragma once

#include <string>
#include <vector>

#include "balesmith/found_member.h"
#include "files/folder.h"
#include "frame/platform.h"

namespace bale {

struct FolderScan {
  std::vector<FoundMember> found;  // in catalogue order
  int leftOut = 0;                 // present but unreadable, each shown in a box
};

// Probes every catalogue name in `folder`, which `prefix` names, and records
// each one present with its size. Only a failing size query of a file just
// found ends the scan.
Result<FolderScan> scanFolder(Platform& platform, const Folder& folder, const std::string& prefix,
                              const std::string& source);

}  // namespace bale
