// The one way this host reaches anything in a folder a run holds: a name
// looked up by the system beneath the folder's handle, never a path. A
// folder renamed, exchanged or reached through a link that is retargeted
// after the run opened it cannot lead a lookup elsewhere; a path string is
// kept only to name things in messages.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>
#include <string_view>

namespace bale {

// How an entry is opened, in NtCreateFile's own terms.
struct EntryOpening {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES;
  ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG disposition = FILE_OPEN;
  // FILE_OPEN_REPARSE_POINT opens a link itself, where it must be judged.
  ULONG options = 0;
  // What a file made here is given from its first moment.
  PSECURITY_DESCRIPTOR security = nullptr;
};

// `name`, one component, in the folder `folder` holds open: a separator, an
// empty name, "." and ".." are STATUS_OBJECT_NAME_INVALID, as they would
// lead elsewhere. Letter case is ignored, as Windows ignores it.
NTSTATUS openEntry(HANDLE folder, std::wstring_view name, const EntryOpening& how, HANDLE* handle);

// The folder `folder` holds, opened anew beneath that very handle: a handle
// with a listing of its own, as a folder's handle keeps the first pattern
// and the place it was listed with.
NTSTATUS openFolderItself(HANDLE folder, ACCESS_MASK access, HANDLE* handle);

// The system's error code for an NTSTATUS.
DWORD win32ErrorOf(NTSTATUS status);

// The object manager's name for what `handle` holds
// (\Device\HarddiskVolume2\cars\car.viv; under Wine \??\Z:\cars\car.viv),
// whole however long it is; none where the system will not say.
std::optional<std::wstring> objectNameOf(HANDLE handle);

// Whether the object name `path` names an entry directly in the folder of
// object name `folder`, and what that entry's name is there.
std::optional<std::wstring_view> nameDirectlyIn(std::wstring_view path, std::wstring_view folder);

// Under Wine, which keeps a file's protection as its Unix permission bits
// and shows no Unix link as one.
bool underWine();

}  // namespace bale
