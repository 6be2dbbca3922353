// What the Linux host keeps of a folder it holds, beside the calls every
// host answers: what it learns of the folder's names (folder_names.h) and
// whose rights its files are read with (Folder::readAsItsOwner), and what a
// new file gets there.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "files/folder.h"

namespace bale {

struct FolderNames;
struct NewFileAccess;
struct OwnerRights;

struct FolderHostPart {
  std::shared_ptr<FolderNames> names;
  std::shared_ptr<const OwnerRights> owner;       // none: the run's own rights
  std::shared_ptr<const NewFileAccess> newFiles;  // asked when first needed
};

// The folder's part, made when first asked for.
FolderHostPart& hostPart(const Folder& folder);

// Makes the names given in `folder` survive a power cut.
Status syncFolder(const Folder& folder, const std::string& subject);

}  // namespace bale
