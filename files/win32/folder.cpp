#include "files/folder.h"

#include <optional>
#include <vector>

#include "base/letter_case.h"
#include "files/folder_part.h"
#include "files/win32/handles.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"

namespace bale {

namespace {

// Held without FILE_SHARE_DELETE, a folder cannot be renamed or removed
// while the run works in it, so its path keeps naming it.
HANDLE openFolderHandle(const std::wstring& path, DWORD extraFlags) {
  return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

Failure failureOfFolder(DWORD error, const std::string& subject) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    return makeFailure(kPathNotFound, subject, win32Message(error));
  }
  return failureFromWin32(error, subject);
}

// What the system resolved a handle's folder to, with no separator at the
// end: by its drive where it has one, else by its volume's device name.
std::optional<std::wstring> finalPathOf(HANDLE handle) {
  for (DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_NT}) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
      length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | volume);
      if (length == 0 || length < path.size()) break;
      path.resize(length);  // the room it asks for, its end included
    }
    if (length == 0) continue;
    path.resize(length);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
  }
  return std::nullopt;
}

// Whether `path` names an entry directly in the folder `parent`, both as
// finalPathOf gives them.
bool liesDirectlyIn(const std::wstring& path, const std::wstring& parent) {
  std::size_t last = path.find_last_of(L'\\');
  if (last == std::wstring::npos || last + 1 == path.size()) return false;
  return ::CompareStringOrdinal(path.data(), static_cast<int>(last), parent.data(),
                                static_cast<int>(parent.size()), TRUE) == CSTR_EQUAL;
}

DWORD attributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes
                                                     : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

Result<Folder> Folder::open(const std::string& path) {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path.empty() ? "." : path, path));
  // The system's own resolution of "." and "..", done once, here.
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0) return failureOfFolder(::GetLastError(), path);
  full.resize(length);
  HANDLE handle = openFolderHandle(full, 0);
  if (handle == INVALID_HANDLE_VALUE) return failureOfFolder(::GetLastError(), path);
  Folder folder = Folder::adopt(nativeHandle(handle), withSeparator(narrow(full).value_or(path)));
  DWORD attributes = attributesOf(handle);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return makeFailure(kPathNotFound, path);
  }
  return folder;
}

Status Folder::enter() const {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path_, path_));
  if (!::SetCurrentDirectoryW(wide.c_str())) return failureOfFolder(::GetLastError(), path_);
  return {};
}

// One component at a time; a link or junction on the way is refused, even
// one that stays inside, as the system would follow it anywhere. Each
// folder opened must also be, by what its handle names, a folder directly
// in the one before it.
Result<Folder> Folder::openBeneath(const std::string& relative, const std::string& subject) const {
  std::string path = path_;
  std::optional<std::vector<std::string>> components = componentsBeneath(relative);
  if (!components) return makeFailure(kPathFileAccess, subject);
  std::optional<std::wstring> parent;
  if (!components->empty()) {
    parent = finalPathOf(win32Handle(handle()));
    if (!parent) return failureFromWin32(::GetLastError(), subject);
  }
  std::vector<OwnedHandle> held;
  for (const std::string& component : *components) {
    path += component + "\\";
    BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path, subject));
    HANDLE handle = openFolderHandle(wide, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return failureOfFolder(::GetLastError(), subject);
    held.emplace_back(nativeHandle(handle));
    DWORD attributes = attributesOf(handle);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failureOfFolder(::GetLastError(), subject);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return makeFailure(kPathFileAccess, subject);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return makeFailure(kPathNotFound, subject);
    // A link or junction to elsewhere is caught here also where its handle
    // does not show it as a reparse point (as under Wine, with a Unix link).
    std::optional<std::wstring> here = finalPathOf(handle);
    if (!here || !liesDirectlyIn(*here, *parent)) return makeFailure(kPathFileAccess, subject);
    parent = std::move(here);
  }
  if (held.empty()) {
    BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path_, subject));
    HANDLE handle = openFolderHandle(wide, 0);
    if (handle == INVALID_HANDLE_VALUE) return failureOfFolder(::GetLastError(), subject);
    return Folder::adopt(nativeHandle(handle), path_);
  }
  return Folder::adopt(held.back().release(), path);
}

// Here a folder has no one owner whose rights a run could take for a moment;
// files are read with the run's own.
Status Folder::readAsItsOwner() {
  return {};
}

Result<File> Folder::openFile(const std::string& name, const std::string& subject) const {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  return openForReadingAtPath(path_ + name, subject);
}

// The attributes of a link are its own, wherever it leads.
bool Folder::holdsEntry(const std::string& name) const {
  if (name.empty()) return false;
  Result<std::wstring> wide = widePath(path_ + name, name);
  return wide.ok() && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

Status Folder::forEachName(const std::function<void(const std::string& name)>& visit) const {
  const std::string subject = path_.empty() ? "." : path_;
  // Aligned as the entries the system writes into it.
  std::vector<std::uint64_t> buffer(8 * 1024);
  FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(win32Handle(handle()), next, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
      DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) return {};
      return failureFromWin32(error, subject);
    }
    next = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      std::wstring_view wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (wide != L"." && wide != L"..") {
        if (std::optional<std::string> name = narrow(wide)) visit(*name);
      }
      if (entry->NextEntryOffset == 0) break;
      bytes += entry->NextEntryOffset;
    }
  }
}

Result<std::uint64_t> Folder::fileSize(const std::string& name, const std::string& subject) const {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path_ + name, subject));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return failureFromWin32(::GetLastError(), subject);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return makeFailure(kPathFileAccess, subject);
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A file's identity here is the same under every spelling of its name.
bool Folder::foldsLetterCase(const std::string& name, const File& file) const {
  std::string other = otherLetterCase(name);
  if (other == name) return false;
  Result<File> found = openFile(other, other);
  return found.ok() && found.value().identity() == file.identity();
}

}  // namespace bale
