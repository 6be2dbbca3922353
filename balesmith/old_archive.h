// The car.viv a new one would replace: what of it exists nowhere else.
#pragma once

#include <string>
#include <vector>

#include "balesmith/folder_scan.h"
#include "files/folder.h"

namespace bale {

// Before car.viv in `folder` (named `prefix` + car.viv) gives way to an
// archive of `found`: a member of the old one that the new one does not
// hold and that no file of its name in the folder holds either would be
// lost, and the run is refused (kFileAlreadyExists) with the first few of
// them. Answers the old members left out that lie in the folder under names
// outside the catalogue. An old car.viv that cannot be read as an archive
// holds nothing to keep.
Result<SomeNames> checkOldArchive(const Folder& folder, const std::string& prefix,
                                  const std::vector<FoundMember>& found);

}  // namespace bale
