#include "files/replacement_file.h"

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
namespace bale {

namespace {

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool markForDeletion(HANDLE handle, bool doomed) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = doomed ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

// A file's access control list in a self-relative descriptor, as the
// system keeps it, with its control bits.
Result<std::vector<BYTE>> listOf(HANDLE handle, const std::string& subject) {
  std::vector<BYTE> descriptor(256);
  for (;;) {
    DWORD needed = 0;
    if (::GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, descriptor.data(),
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

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const Folder& folder, const std::string& name,
                                                const std::string& subject,
                                                ReplacementOptions options) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporaryName();
    BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(folder.path() + temporary, subject));
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
                                  0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      return failureFromWin32(error, subject);
    }
    File file = File::adopt(nativeHandle(handle), subject);
    if (!markForDeletion(handle, true)) return failureFromWin32(::GetLastError(), subject);
    return ReplacementFile(folder, name, std::move(file), temporary, -1, options);
  }
  return makeFailure(kPathFileAccess, subject);
}

// Still marked for deletion: closing removes it.
void ReplacementFile::discard() {
  if (done_) return;
  done_ = true;
  (void)file_.close();
}

Result<bool> ReplacementFile::judgeWhatIsReplaced() {
  const std::string& subject = file_.path();
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(folder_->path() + name_, subject));
  // Its protection is read as well: a file whose protection is hidden from
  // us is not replaced by one with looser protection.
  HANDLE old =
      ::CreateFileW(wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    return failureFromWin32(error, subject);
  }
  OwnedHandle held(nativeHandle(old));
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

Status ReplacementFile::renameTemporary() {
  const std::string& subject = file_.path();
  BALE_ASSIGN_OR_RETURN(std::wstring target, widePath(folder_->path() + name_, subject));
  HANDLE handle = win32Handle(file_.handle());
  std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(target.begin(), target.end(), rename->FileName);
  // A rename while the mark stands would put a doomed file under the name.
  if (!markForDeletion(handle, false)) return failureFromWin32(::GetLastError(), subject);
  if (!::SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()))) {
    DWORD error = ::GetLastError();
    (void)markForDeletion(handle, true);
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folder) return makeFailure(kPathFileAccess, subject);
    return failureFromWin32(error, subject);
  }
  temporaryName_.clear();
  return {};
}

Status ReplacementFile::commit() {
  if (done_) return makeFailure(kPathFileAccess, file_.path());
  // What the file keeps of the old one is set before the sync, so that a
  // power cut cannot name a file that lacks it.
  BALE_RETURN_IF_FAILED(judgeWhatIsReplaced());
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  BALE_RETURN_IF_FAILED(renameTemporary());
  done_ = true;
  // There is no folder to flush here; flushing the file once more after its
  // rename commits the file system's log, the new name with it.
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  return file_.close();
}

}  // namespace bale
