// Whom a run trusts with what it follows and hands on: itself and the
// owner of the folder it works in. A link or a file with a second name that
// anyone else placed may lead to what that user could not read; an old
// file anyone else made may carry a list that lets that user read the new
// bytes.
#pragma once

#include <windows.h>

#include <vector>

namespace bale {

// The owner of what `handle` holds, opened with READ_CONTROL, as a SID;
// empty where the system will not say.
std::vector<BYTE> ownerOf(HANDLE handle);

// Whether `owner` is the run's: its token's user, or the owner its token
// gives what it makes (an administrators' group, for an elevated run).
bool isRunners(PSID owner);

// Whether `owner` is `folderOwner`, a SID ownerOf gave or empty. Under Wine
// every Unix user but the runner shows as the one anonymous logon, which is
// nobody in particular and so is no folder's owner.
bool isFolderOwner(PSID owner, const std::vector<BYTE>& folderOwner);

// The run's own user, as its token names it; empty where it will not say.
const std::vector<BYTE>& runnerUser();

}  // namespace bale
