#include "files/replacement_file.h"

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/temporary_name.h"
#include "files/win32/handles.h"
#include "files/win32/system_error.h"

// Here the bytes go to a temporary file in the target folder that is marked
// for deletion from its first moment, so that even a killed process leaves
// nothing; the mark is lifted just before the file is renamed over the name
// by its handle, in one step. Before that it takes what Windows keeps with
// a file replaced in place: the old file's hidden, system and not-indexed
// attributes, and its access control list where the file has one of its
// own rather than only what it inherits from its folder.
//
// Every name is looked up beneath the folder's handle, never by a path: a
// folder renamed or swapped for a link after it was checked cannot lead
// the output elsewhere.
namespace bale {

namespace {

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);

// An entry of `folder` by its name alone, with NtCreateFile's own arguments.
NTSTATUS openIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                ULONG disposition, ULONG options, HANDLE* handle) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  return ::NtCreateFile(handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io,
                        nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                        options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

DWORD errorOf(NTSTATUS status) {
  return ::RtlNtStatusToDosError(status);
}

// Whether the system names the file behind `handle` `name` in its folder,
// letter case aside, or `formerly`, the name it had before a rename, where
// a redirector keeps the name it was opened by; one call. Wine keeps only
// the first 255 UTF-8 bytes of a name, so a longer one can land on, or
// replace, a file of another. A file system that cannot say is taken at
// its word.
bool answersTo(HANDLE handle, const std::wstring& name, const std::wstring& formerly = {}) {
  // Room for the longest path the system gives.
  static thread_local std::vector<BYTE> buffer(sizeof(ULONG) + 32768 * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ::NtQueryInformationFile(
      handle, &io, buffer.data(), static_cast<ULONG>(buffer.size()), FileNameInformation);
  if (status < 0) {
    DWORD error = errorOf(status);
    return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER ||
           error == ERROR_NOT_SUPPORTED;
  }
  ULONG bytes = 0;
  std::memcpy(&bytes, buffer.data(), sizeof bytes);
  const auto* path = reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG));
  std::size_t length =
      std::min<std::size_t>(bytes, buffer.size() - sizeof(ULONG)) / sizeof(wchar_t);
  std::size_t start = length;
  while (start > 0 && path[start - 1] != L'\\') --start;
  auto is = [&](const std::wstring& other) {
    return !other.empty() &&
           ::CompareStringOrdinal(path + start, static_cast<int>(length - start), other.data(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
  };
  return is(name) || is(formerly);
}

// Wine, which keeps a file's protection as its Unix permission bits.
bool underWine() {
  static const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool markForDeletion(HANDLE handle, bool doomed) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = doomed ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

// A file's access control list in a self-relative descriptor, as the
// system keeps it, with its control bits (and its owner, where asked).
Result<std::vector<BYTE>> listOf(HANDLE handle, const std::string& subject,
                                 SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION) {
  std::vector<BYTE> descriptor(256);
  for (;;) {
    DWORD needed = 0;
    if (::GetKernelObjectSecurity(handle, what, descriptor.data(),
                                  static_cast<DWORD>(descriptor.size()), &needed)) {
      return descriptor;
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) {
      return failureFromWin32(error, subject);
    }
    descriptor.resize(needed);
  }
}

// The list's entries, and the control bits that say whether it inherits.
struct ListView {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PACL list = nullptr;
  bool present = false;
};

ListView viewOf(std::vector<BYTE>& descriptor) {
  ListView view;
  DWORD revision = 0;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  ::GetSecurityDescriptorControl(descriptor.data(), &view.control, &revision);
  ::GetSecurityDescriptorDacl(descriptor.data(), &present, &view.list, &defaulted);
  view.present = present;
  return view;
}

// Set on the file itself: protected from its folder's, no list at all, or
// an entry that was not inherited.
bool isOwnList(const ListView& view) {
  if (!view.present) return false;
  if (!view.list || (view.control & SE_DACL_PROTECTED)) return true;
  for (DWORD i = 0; i < view.list->AceCount; ++i) {
    ACE_HEADER* entry = nullptr;
    if (::GetAce(view.list, i, reinterpret_cast<void**>(&entry)) &&
        !(entry->AceFlags & INHERITED_ACE)) {
      return true;
    }
  }
  return false;
}

bool sameList(const ListView& a, const ListView& b) {
  constexpr SECURITY_DESCRIPTOR_CONTROL kInheritance = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
  if ((a.control & kInheritance) != (b.control & kInheritance)) return false;
  if (!a.list || !b.list) return a.list == b.list;
  if (a.list->AceCount != b.list->AceCount) return false;
  for (DWORD i = 0; i < a.list->AceCount; ++i) {
    ACE_HEADER* x = nullptr;
    ACE_HEADER* y = nullptr;
    if (!::GetAce(a.list, i, reinterpret_cast<void**>(&x)) ||
        !::GetAce(b.list, i, reinterpret_cast<void**>(&y)) || x->AceSize != y->AceSize ||
        std::memcmp(x, y, x->AceSize) != 0) {
      return false;
    }
  }
  return true;
}

// Under Wine a file's protection stands for its Unix permission bits, of
// which a Windows program sees the owner's and everyone's alone, and a list
// set on a file gives the group what it gives the owner: the old list
// copied made 600 into 770. So the new file keeps what the old one lets its
// owner do, read and write, and nothing for anyone else: never more than
// the old file had. The list is set with an owner the run does not hold,
// which Wine maps to the owner's bits alone; the file's Unix owner stays.
Status keepOwnersRightsUnderWine(HANDLE old, HANDLE fresh, const std::string& subject) {
  BALE_ASSIGN_OR_RETURN(
      std::vector<BYTE> oldList,
      listOf(old, subject, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION));
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ::GetSecurityDescriptorOwner(oldList.data(), &owner, &defaulted);
  ListView view = viewOf(oldList);
  ACCESS_MASK allowed = 0;
  ACCESS_MASK denied = 0;
  for (DWORD i = 0; owner && view.list && i < view.list->AceCount; ++i) {
    ACE_HEADER* entry = nullptr;
    if (!::GetAce(view.list, i, reinterpret_cast<void**>(&entry))) continue;
    if (entry->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(entry);
      if (::EqualSid(&ace->SidStart, owner)) allowed |= ace->Mask;
    } else if (entry->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* ace = reinterpret_cast<ACCESS_DENIED_ACE*>(entry);
      if (::EqualSid(&ace->SidStart, owner)) denied |= ace->Mask;
    }
  }
  ACCESS_MASK rights = allowed & ~denied;
  ACCESS_MASK kept = ((rights & FILE_READ_DATA) ? FILE_GENERIC_READ : 0) |
                     ((rights & FILE_WRITE_DATA) ? FILE_GENERIC_WRITE : 0);

  BYTE stranger[SECURITY_MAX_SID_SIZE];
  DWORD strangerSize = sizeof stranger;
  if (!::CreateWellKnownSid(WinLocalServiceSid, nullptr, stranger, &strangerSize)) {
    return failureFromWin32(::GetLastError(), subject);
  }
  std::vector<BYTE> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + strangerSize);
  auto* acl = reinterpret_cast<PACL>(list.data());
  SECURITY_DESCRIPTOR descriptor{};
  if (!::InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) ||
      (kept && !::AddAccessAllowedAce(acl, ACL_REVISION, kept, stranger)) ||
      !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorOwner(&descriptor, stranger, FALSE) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !::SetKernelObjectSecurity(fresh, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                 &descriptor)) {
    return failureFromWin32(::GetLastError(), subject);
  }
  return {};
}

// Gives `fresh` the attributes and the list of its own that the file it
// replaces has.
Status keepWhatWindowsKeeps(HANDLE old, DWORD oldAttributes, HANDLE fresh,
                            const std::string& subject) {
  if (DWORD kept = oldAttributes & kKeptAttributes) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(fresh, FileBasicInfo, &basic, sizeof basic)) {
      return failureFromWin32(::GetLastError(), subject);
    }
    // Times left at 0 stay as they are.
    basic.CreationTime = {};
    basic.LastAccessTime = {};
    basic.LastWriteTime = {};
    basic.ChangeTime = {};
    basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | kept;
    if (!::SetFileInformationByHandle(fresh, FileBasicInfo, &basic, sizeof basic)) {
      return failureFromWin32(::GetLastError(), subject);
    }
  }
  if (underWine()) return keepOwnersRightsUnderWine(old, fresh, subject);
  BALE_ASSIGN_OR_RETURN(std::vector<BYTE> oldList, listOf(old, subject));
  ListView oldView = viewOf(oldList);
  if (!isOwnList(oldView)) return {};
  BALE_ASSIGN_OR_RETURN(std::vector<BYTE> freshList, listOf(fresh, subject));
  // The same list again would change nothing on Windows, and under Wine,
  // where a list stands for Unix permission bits, could widen them.
  if (sameList(oldView, viewOf(freshList))) return {};
  // The descriptor as the old file has it, its control bits included: the
  // system sets it as it is, where SetSecurityInfo would work out the
  // inherited entries anew.
  if (!::SetKernelObjectSecurity(fresh, DACL_SECURITY_INFORMATION, oldList.data())) {
    return failureFromWin32(::GetLastError(), subject);
  }
  return {};
}

// Whether `name` in `folder` is a folder.
bool isFolderIn(HANDLE folder, const std::wstring& name) {
  HANDLE entry = nullptr;
  if (openIn(folder, name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
             FILE_DIRECTORY_FILE, &entry) < 0) {
    return false;
  }
  ::CloseHandle(entry);
  return true;
}

// Renames `file` to `name` beneath `folder`, over what is there only where
// `replace`: false where another file took the name meanwhile. A new name
// must then answer to the whole of `name`; where it does not, the file is
// doomed again and the name is kBadFileName.
Result<bool> nameIn(HANDLE file, HANDLE folder, const std::wstring& name,
                    const std::wstring& temporary, bool replace, const std::string& subject) {
  std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, name.data(), nameBytes);
  // A rename while the mark stands would put a doomed file under the name.
  if (!markForDeletion(file, false)) return failureFromWin32(::GetLastError(), subject);
  // Not SetFileInformationByHandle, which may read the name as a path of
  // the current folder.
  IO_STATUS_BLOCK io{};
  NTSTATUS status = ::NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                           FileRenameInformation);
  if (status < 0) {
    (void)markForDeletion(file, true);
    if (!replace && status == kNameCollision) return false;
    if (isFolderIn(folder, name)) return makeFailure(kPathFileAccess, subject);
    DWORD error = errorOf(status);
    // The temporary is no longer where the folder's path leads: the folder
    // was moved meanwhile (Wine renames by paths), as a link would lead out.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_HANDLE) {
      return makeFailure(kPathFileAccess, subject);
    }
    return failureFromWin32(error, subject);
  }
  if (!replace && !answersTo(file, name, temporary)) {
    (void)markForDeletion(file, true);
    return makeFailure(kBadFileName, subject);
  }
  return true;
}

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const Folder& folder, const std::string& name,
                                                const std::string& subject,
                                                ReplacementOptions options) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  // Setting an owner needs the right to, here only where Wine asks for one.
  ACCESS_MASK access =
      GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | (underWine() ? WRITE_OWNER : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporaryName();
    BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(temporary, subject));
    HANDLE handle = nullptr;
    NTSTATUS status = openIn(win32Handle(folder.handle()), wide, access, 0, FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE, &handle);
    if (status == kNameCollision) continue;
    if (status < 0) return failureFromWin32(errorOf(status), subject);
    File file = File::adopt(nativeHandle(handle), subject);
    if (!markForDeletion(handle, true)) return failureFromWin32(::GetLastError(), subject);
    return ReplacementFile(folder, name, std::move(file), temporary, -1, options);
  }
  return makeFailure(kPathFileAccess, subject);
}

// The new file takes the protection its folder gives new files, and what a
// replaced file of the user's hands on; the members' own protection is not
// weighed here yet.
Status ReplacementFile::readableOnlyByReadersOf(const File& /*source*/) {
  return {};
}

// Still marked for deletion: closing removes it.
void ReplacementFile::discard() {
  if (done_) return;
  done_ = true;
  (void)file_.close();
}

Result<bool> ReplacementFile::judgeWhatIsReplaced() {
  const std::string& subject = file_.path();
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(name_, subject));
  // Its protection is read as well: a file whose protection is hidden from
  // us is not replaced by one with looser protection.
  HANDLE old = nullptr;
  NTSTATUS status = openIn(win32Handle(folder_->handle()), wide, READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                           FILE_OPEN_REPARSE_POINT, &old);
  if (status < 0) {
    DWORD error = errorOf(status);
    if (error == ERROR_FILE_NOT_FOUND) return false;
    return failureFromWin32(error, subject);
  }
  OwnedHandle held(nativeHandle(old));
  // The name may lead to a file of another name, which is not the member's
  // to replace.
  if (!answersTo(old, wide)) return makeFailure(kBadFileName, subject);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(old, &info)) return failureFromWin32(::GetLastError(), subject);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;  // the link goes
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return makeFailure(kPathFileAccess, subject);
  }
  if (options_.keep && options_.keep->identity() == identityOfHandle(old)) {
    return makeFailure(kPathFileAccess, subject);
  }
  // A read-only file stays as it is, as if opened for writing.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    return failureFromWin32(ERROR_ACCESS_DENIED, subject);
  }
  BALE_RETURN_IF_FAILED(
      keepWhatWindowsKeeps(old, info.dwFileAttributes, win32Handle(file_.handle()), subject));
  return true;
}

// A file already there is judged before it is replaced, and a name given
// anew is checked after, so that the name costs one more call either way.
Status ReplacementFile::commit() {
  if (done_) return makeFailure(kPathFileAccess, file_.path());
  const std::string& subject = file_.path();
  BALE_ASSIGN_OR_RETURN(std::wstring name, widePath(name_, subject));
  BALE_ASSIGN_OR_RETURN(std::wstring temporary, widePath(temporaryName_, subject));
  for (int attempt = 0;; ++attempt) {
    // What the file keeps of the old one is set before the sync, so that a
    // power cut cannot name a file that lacks it.
    BALE_ASSIGN_OR_RETURN(bool replacing, judgeWhatIsReplaced());
    if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
    BALE_ASSIGN_OR_RETURN(bool named,
                          nameIn(win32Handle(file_.handle()), win32Handle(folder_->handle()), name,
                                 temporary, replacing, subject));
    if (named) break;
    // Another program gave a file the name meanwhile: it is judged in turn.
    if (attempt == 2) return failureFromWin32(ERROR_ALREADY_EXISTS, subject);
  }
  temporaryName_.clear();
  done_ = true;
  // There is no folder to flush here; flushing the file once more after its
  // rename commits the file system's log, the new name with it.
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  return file_.close();
}

}  // namespace bale
