// What the Windows host keeps of a folder it holds, beside the calls every
// host answers: what the system names it and who owns it, each asked once
// of its handle.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "files/folder.h"

namespace bale {

struct FolderHostPart {
  std::optional<std::wstring> name;  // the object manager's, once asked
  bool ownerAsked = false;
  std::vector<BYTE> owner;  // empty where the system would not say
};

// The folder's part, made when first asked for.
FolderHostPart& hostPart(const Folder& folder);

// The object manager's name for the folder (see objectNameOf).
const std::optional<std::wstring>& objectNameOfFolder(const Folder& folder);

// Whether what `handle` holds, opened with READ_CONTROL, is the run's own
// or the folder's owner's.
bool ownedByRunnerOrFolderOwner(HANDLE handle, const Folder& folder);

}  // namespace bale
