/*
 * Implements files on Windows over a HANDLE: opening by path, identity, size, stamp, reading,
 * writing, flushing and closing. UTF-8 paths are widened by widePath before most system calls, and
 * a failed call's error number is turned into a failure naming the subject or the file's own path.
 * Reads carry their own offset, while writes go on from the handle's current position, so a run of
 * writeAll calls appends in order.
 */
#include "files/file.h"

#include "files/host.h"
#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"

namespace bale {

int closeNativeHandle(NativeHandle handle) {
  return ::CloseHandle(win32Handle(handle)) ? 0 : static_cast<int>(::GetLastError());
}

FileIdentity identityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return {};
  // The index comes in two 32-bit halves: high 1 and low 2 join to 0x100000002. The cast comes
  // first because shifting a 32-bit value by 32 is undefined.
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Result<std::wstring> widePath(const std::string& path, const std::string& subject) {
  std::optional<std::wstring> wide = widen(path);
  // An empty path is refused like one that cannot be widened, so a caller meaning the current
  // folder must pass ".".
  if (!wide || wide->empty()) return makeFailure(kBadFileName, subject);
  return *wide;
}

Result<File> openForReadingAtPath(const std::string& path, const std::string& subject) {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path, subject));
  // Sharing reads alone keeps others from writing, renaming or deleting the file while it is held,
  // and fails if a writer already has it.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved first, as the attribute query may overwrite it. Without backup semantics a folder
    // fails to open as access denied, so its attributes tell it apart.
    DWORD error = ::GetLastError();
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folder) return makeFailure(kPathFileAccess, subject);
    return failureFromWin32(error, subject);
  }
  File file = File::adopt(nativeHandle(handle), subject);
  // A device named like a file (CON, NUL, a pipe) is no member.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return makeFailure(kPathFileAccess, subject);
  return file;
}

Result<std::string> hostNameOfMember(const std::string& bytes) {
  std::optional<std::string> name = fromCodePage(CP_ACP, bytes);
  if (!name) return makeFailure(kBadFileName, bytes);
  return *name;
}

Result<File> host::openForReading(const std::string& path) {
  return openForReadingAtPath(path, path);
}

FileIdentity host::handleIdentity(NativeHandle handle) {
  return identityOfHandle(win32Handle(handle));
}

FileIdentity host::pathIdentity(const std::string& path) {
  std::optional<std::wstring> wide = widen(path);
  if (!wide) return {};
  // Asking for no access lets a file held open without sharing still be identified; backup
  // semantics admits folders. Links are followed, so the identity is the target's.
  HANDLE other =
      ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return {};
  FileIdentity identity = identityOfHandle(other);
  ::CloseHandle(other);
  return identity;
}

Result<std::uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(win32Handle(handle()), &size)) {
    return failureFromWin32(::GetLastError(), path_);
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

Result<FileStamp> File::stamp() const {
  HANDLE held = win32Handle(handle());
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(held, &info) ||
      !::GetFileInformationByHandleEx(held, FileBasicInfo, &basic, sizeof basic)) {
    return failureFromWin32(::GetLastError(), path_);
  }
  return FileStamp{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart, info.nNumberOfLinks};
}

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    std::size_t left = into.size() - done;
    // A DWORD cannot hold every size: 4 GiB left would become 0 and end the read early, so each
    // call takes at most 1 GiB.
    DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!::ReadFile(win32Handle(handle()), into.data() + done, want, &got, &where)) {
      DWORD error = ::GetLastError();
      // With an explicit offset, reading at the end is an error rather than zero bytes. Either way
      // the count is short: 8 bytes asked at offset 6 of a 10-byte file give 4.
      if (error == ERROR_HANDLE_EOF) break;
      return failureFromWin32(error, path_);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

Status File::writeAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t left = bytes.size() - done;
    DWORD want = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!::WriteFile(win32Handle(handle()), bytes.data() + done, want, &put, nullptr)) {
      return failureFromWin32(::GetLastError(), path_);
    }
    done += put;
  }
  return {};
}

Status File::sync() {
  if (!::FlushFileBuffers(win32Handle(handle()))) {
    return failureFromWin32(::GetLastError(), path_);
  }
  return {};
}

Status File::close() {
  if (int error = handle_.close()) return failureFromWin32(static_cast<DWORD>(error), path_);
  return {};
}

}  // namespace bale
