#include "frame/replacement_file.h"

#include <vector>

#include "frame/temporary_name.h"
#include "frame/win32/handles.h"
#include "frame/win32/system_error.h"

// Here the bytes go to a temporary file in the target folder that is marked
// for deletion from its first moment, so that even a killed process leaves
// nothing; the mark is lifted just before the file is renamed over the name
// by its handle, in one step.
namespace bale {

namespace {

bool markForDeletion(HANDLE handle, bool doomed) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = doomed ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const Folder& folder, const std::string& name,
                                                const std::string& subject,
                                                ReplacementOptions options) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporaryName();
    BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(folder.path() + temporary, subject));
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  HANDLE old = ::CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    return failureFromWin32(error, subject);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = ::GetFileInformationByHandle(old, &info);
  FileIdentity identity = identityOfHandle(old);
  ::CloseHandle(old);
  if (!known) return failureFromWin32(::GetLastError(), subject);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;  // the link goes
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return makeFailure(kPathFileAccess, subject);
  }
  if (options_.keep && options_.keep->identity() == identity) {
    return makeFailure(kPathFileAccess, subject);
  }
  // A read-only file stays as it is, as if opened for writing.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    return makeFailure(kPermissionDenied, subject);
  }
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
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  BALE_RETURN_IF_FAILED(judgeWhatIsReplaced());
  BALE_RETURN_IF_FAILED(renameTemporary());
  done_ = true;
  // There is no folder to flush here; flushing the file once more after its
  // rename commits the file system's log, the new name with it.
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  return file_.close();
}

}  // namespace bale
