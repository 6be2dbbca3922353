#include "files/folder.h"

#include <optional>
#include <vector>

#include "base/letter_case.h"
#include "files/folder_part.h"
#include "files/win32/entry.h"
#include "files/win32/folder_host_part.h"
#include "files/win32/handles.h"
#include "files/win32/owners.h"
#include "files/win32/system_error.h"
#include "files/win32/wide.h"

// ntdll's, which the system's headers for programs leave out.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID routine,
                                               PVOID context, PIO_STATUS_BLOCK io, PVOID buffer,
                                               ULONG length, FILE_INFORMATION_CLASS what,
                                               BOOLEAN single, PUNICODE_STRING pattern,
                                               BOOLEAN restart);

// Everything in a folder is opened through openEntry, beneath the folder's
// handle; only the folder a user names is opened by its path, links
// followed, as it is the user's own path.
namespace bale {

namespace {

constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BA);
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Held without FILE_SHARE_DELETE, a folder cannot be renamed or removed
// while the run works in it. READ_CONTROL tells its owner and what a new
// file there inherits; a folder that lets its user list it but not read
// its protection is opened all the same.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE openFolderByPath(const std::wstring& path) {
  for (ACCESS_MASK control : {ACCESS_MASK{READ_CONTROL}, ACCESS_MASK{0}}) {
    HANDLE handle = ::CreateFileW(path.c_str(), kFolderAccess | control, kFolderShare, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// A link or junction is opened itself, to be refused.
NTSTATUS openSubFolder(HANDLE parent, const std::wstring& name, HANDLE* handle) {
  EntryOpening how{kFolderAccess | READ_CONTROL, kFolderShare, FILE_OPEN,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};
  NTSTATUS status = openEntry(parent, name, how, handle);
  if (win32ErrorOf(status) != ERROR_ACCESS_DENIED) return status;
  how.access = kFolderAccess;
  return openEntry(parent, name, how, handle);
}

Failure failureOfFolder(DWORD error, const std::string& subject) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    return makeFailure(kPathNotFound, subject, win32Message(error));
  }
  return failureFromWin32(error, subject);
}

// A folder where a file was asked for is no file.
Failure failureOfEntry(NTSTATUS status, const std::string& subject) {
  if (status == kFileIsAFolder) return makeFailure(kPathFileAccess, subject);
  return failureFromWin32(win32ErrorOf(status), subject);
}

DWORD attributesOf(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  return ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
             ? basic.FileAttributes
             : INVALID_FILE_ATTRIBUTES;
}

// The folder that holds `name` (itself, or one its folder part leads to
// beneath it) and the name's last component there.
struct Located {
  std::optional<Folder> below;  // where the name has a folder part
  const Folder* folder = nullptr;
  std::wstring name;

  HANDLE handle() const { return win32Handle(folder->handle()); }
};

Result<Located> locate(const Folder& folder, const std::string& name, const std::string& subject) {
  Located located;
  located.folder = &folder;
  if (std::string part = folderPart(name); !part.empty()) {
    BALE_ASSIGN_OR_RETURN(Folder below, folder.openBeneath(part, subject));
    located.below.emplace(std::move(below));
    located.folder = &*located.below;
  }
  std::optional<std::wstring> wide = widen(namePart(name));
  if (!wide || wide->empty()) return makeFailure(kBadFileName, subject);
  located.name = std::move(*wide);
  return located;
}

// The name the folder lists `name` under: itself, or the long name a DOS
// short name stands for.
std::optional<std::wstring> listedName(HANDLE folder, const std::wstring& name) {
  HANDLE listing = nullptr;
  if (openFolderItself(folder, FILE_LIST_DIRECTORY, &listing) < 0) return std::nullopt;
  IO_STATUS_BLOCK io{};
  std::vector<BYTE> buffer(sizeof(FILE_NAMES_INFORMATION) + 512 * sizeof(wchar_t));
  UNICODE_STRING pattern{};
  pattern.Buffer = const_cast<wchar_t*>(name.data());
  pattern.Length = pattern.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  NTSTATUS status = ::NtQueryDirectoryFile(listing, nullptr, nullptr, nullptr, &io, buffer.data(),
                                           static_cast<ULONG>(buffer.size()), FileNamesInformation,
                                           TRUE, &pattern, TRUE);
  ::CloseHandle(listing);
  if (status < 0) return std::nullopt;
  const auto* entry = reinterpret_cast<const FILE_NAMES_INFORMATION*>(buffer.data());
  return std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
}

bool sameName(std::wstring_view one, std::wstring_view other) {
  return ::CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// Whether the file `handle` holds is the entry `name` of the folder itself,
// by the name the system gives the handle: under Wine a Unix link shows as
// the file it leads to, named where that file lies.
bool isTheEntryItself(HANDLE handle, const Located& at) {
  const std::optional<std::wstring>& folder = objectNameOfFolder(*at.folder);
  std::optional<std::wstring> path = objectNameOf(handle);
  if (!folder || !path) return true;  // a file system that cannot say is taken at its word
  std::optional<std::wstring_view> name = nameDirectlyIn(*path, *folder);
  if (!name) return false;
  if (sameName(*name, at.name)) return true;
  std::optional<std::wstring> listed = listedName(at.handle(), at.name);
  return listed && sameName(*name, *listed);
}

// `name` opened beneath the folder's handle with `access` (READ_CONTROL
// among it), and judged: a link, or a file with another name too, placed by
// anyone but the run or the folder's owner is refused, as it may lead to
// what that user could not read themselves; one that cannot be seen as a
// link, as under Wine, cannot be judged and is refused too.
Result<OwnedHandle> openJudged(const Folder& folder, const std::string& name, ACCESS_MASK access,
                               ULONG share, const std::string& subject) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  BALE_ASSIGN_OR_RETURN(Located at, locate(folder, name, subject));
  EntryOpening how{access | READ_CONTROL, share, FILE_OPEN,
                   FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};
  // A name swapped between the looks is looked at again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    HANDLE entry = nullptr;
    NTSTATUS status = openEntry(at.handle(), at.name, how, &entry);
    if (status < 0) return failureOfEntry(status, subject);
    OwnedHandle opened(nativeHandle(entry));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) {
      return failureFromWin32(::GetLastError(), subject);
    }
    bool seenAsLink = false;
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link is judged by who placed it. Any other reparse point (a file
      // kept in the cloud, deduplicated, compressed by the system) is the
      // file itself, read through what serves it.
      seenAsLink = IsReparseTagNameSurrogate(tag.ReparseTag);
      if (seenAsLink && !ownedByRunnerOrFolderOwner(entry, *at.folder)) {
        return makeFailure(kPermissionDenied, subject);
      }
      FileIdentity placed = identityOfHandle(entry);
      opened.close();
      EntryOpening followed = how;
      followed.options = FILE_NON_DIRECTORY_FILE;
      status = openEntry(at.handle(), at.name, followed, &entry);
      if (status < 0) return failureOfEntry(status, subject);
      opened = OwnedHandle(nativeHandle(entry));
      HANDLE again = nullptr;
      EntryOpening look{FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
      if (openEntry(at.handle(), at.name, look, &again) < 0) continue;
      bool same = identityOfHandle(again) == placed;
      ::CloseHandle(again);
      if (!same) continue;
    }
    HANDLE file = win32Handle(opened.get());
    // A device named like a file (CON, NUL, a pipe) is no member.
    if (::GetFileType(file) != FILE_TYPE_DISK) return makeFailure(kPathFileAccess, subject);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
      return failureFromWin32(::GetLastError(), subject);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      return makeFailure(kPathFileAccess, subject);
    if (!seenAsLink && !isTheEntryItself(file, at)) return makeFailure(kPermissionDenied, subject);
    if (info.nNumberOfLinks > 1 && !ownedByRunnerOrFolderOwner(file, *at.folder)) {
      return makeFailure(kPermissionDenied, subject);
    }
    return opened;
  }
  return makeFailure(kPermissionDenied, subject);
}

}  // namespace

std::shared_ptr<FolderHostPart>& hostPartOf(const Folder& folder) {
  return folder.hostPart_;
}

FolderHostPart& hostPart(const Folder& folder) {
  std::shared_ptr<FolderHostPart>& part = hostPartOf(folder);
  if (!part) part = std::make_shared<FolderHostPart>();
  return *part;
}

const std::optional<std::wstring>& objectNameOfFolder(const Folder& folder) {
  FolderHostPart& part = hostPart(folder);
  if (!part.name) part.name = objectNameOf(win32Handle(folder.handle()));
  return part.name;
}

bool ownedByRunnerOrFolderOwner(HANDLE handle, const Folder& folder) {
  std::vector<BYTE> owner = ownerOf(handle);
  if (owner.empty()) return false;
  if (isRunners(owner.data())) return true;
  FolderHostPart& part = hostPart(folder);
  if (!part.ownerAsked) {
    part.owner = ownerOf(win32Handle(folder.handle()));
    part.ownerAsked = true;
  }
  return isFolderOwner(owner.data(), part.owner);
}

Result<Folder> Folder::open(const std::string& path) {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path.empty() ? "." : path, path));
  // The system's own resolution of "." and "..", done once, here.
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0) return failureOfFolder(::GetLastError(), path);
  full.resize(length);
  HANDLE handle = openFolderByPath(full);
  if (handle == INVALID_HANDLE_VALUE) return failureOfFolder(::GetLastError(), path);
  Folder folder = Folder::adopt(nativeHandle(handle), withSeparator(narrow(full).value_or(path)));
  DWORD attributes = attributesOf(handle);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return makeFailure(kPathNotFound, path);
  }
  return folder;
}

// Windows sets a current directory only by its path; nothing is opened
// through it.
Status Folder::enter() const {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path_, path_));
  if (!::SetCurrentDirectoryW(wide.c_str())) return failureOfFolder(::GetLastError(), path_);
  return {};
}

// One component at a time, each beneath the last; a link or junction on the
// way is refused, even one that stays inside, as the system would follow it
// anywhere. Each folder opened must also be, by the name the system gives
// its handle, a folder directly in the one before it: under Wine a Unix
// link shows as the folder it leads to.
Result<Folder> Folder::openBeneath(const std::string& relative, const std::string& subject) const {
  std::optional<std::vector<std::string>> components = componentsBeneath(relative);
  if (!components) return makeFailure(kPathFileAccess, subject);
  if (components->empty()) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), win32Handle(handle()), ::GetCurrentProcess(),
                           &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      return failureFromWin32(::GetLastError(), subject);
    }
    return Folder::adopt(nativeHandle(copy), path_);
  }
  std::optional<std::wstring> parent = objectNameOfFolder(*this);
  if (!parent) return failureFromWin32(::GetLastError(), subject);
  std::string path = path_;
  // Each held until the last is checked, so that none on the way is moved.
  std::vector<OwnedHandle> held;
  HANDLE current = win32Handle(handle());
  for (const std::string& component : *components) {
    path += component + "\\";
    std::optional<std::wstring> wide = widen(component);
    if (!wide) return makeFailure(kBadFileName, subject);
    HANDLE next = nullptr;
    NTSTATUS status = openSubFolder(current, *wide, &next);
    if (status < 0) return failureOfFolder(win32ErrorOf(status), subject);
    held.emplace_back(nativeHandle(next));
    DWORD attributes = attributesOf(next);
    if (attributes == INVALID_FILE_ATTRIBUTES) return failureOfFolder(::GetLastError(), subject);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return makeFailure(kPathFileAccess, subject);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return makeFailure(kPathNotFound, subject);
    std::optional<std::wstring> here = objectNameOf(next);
    if (!here || !nameDirectlyIn(*here, *parent)) return makeFailure(kPathFileAccess, subject);
    parent = std::move(here);
    current = next;
  }
  Folder folder = Folder::adopt(held.back().release(), path);
  hostPart(folder).name = std::move(parent);
  return folder;
}

Result<Folder> Folder::makeFolder(const std::string& name, const std::string& subject,
                                  bool followLinks) const {
  BALE_ASSIGN_OR_RETURN(std::wstring wide, widePath(path_ + name, subject));
  bool made = ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
  if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return failureOfFolder(::GetLastError(), subject);
  }
  if (!made) {
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return makeFailure(kPathFileAccess, subject);
    }
  }
  return made || !followLinks ? openBeneath(name, subject) : open(path_ + name);
}

// Here a folder has no one owner whose rights a run could take for a moment;
// files are read with the run's own, and what others placed is judged as
// openJudged says.
Status Folder::readAsItsOwner() {
  return {};
}

Result<File> Folder::openFile(const std::string& name, const std::string& subject) const {
  BALE_ASSIGN_OR_RETURN(OwnedHandle opened,
                        openJudged(*this, name, GENERIC_READ, FILE_SHARE_READ, subject));
  return File::adopt(opened.release(), subject);
}

// A link is there whatever it leads to.
bool Folder::holdsEntry(const std::string& name) const {
  if (name.empty()) return false;
  Result<Located> at = locate(*this, name, name);
  if (!at.ok()) return false;
  HANDLE entry = nullptr;
  NTSTATUS status =
      openEntry(at->handle(), at->name,
                {FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT}, &entry);
  if (status >= 0) {
    ::CloseHandle(entry);
    return true;
  }
  DWORD error = win32ErrorOf(status);
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
         error != ERROR_INVALID_NAME;
}

Status Folder::forEachName(const std::function<void(const std::string& name)>& visit) const {
  const std::string subject = path_.empty() ? "." : path_;
  HANDLE listing = nullptr;
  NTSTATUS status = openFolderItself(win32Handle(handle()), FILE_LIST_DIRECTORY, &listing);
  if (status < 0) return failureFromWin32(win32ErrorOf(status), subject);
  OwnedHandle held(nativeHandle(listing));
  // Aligned as the entries the system writes into it.
  std::vector<std::uint64_t> buffer(8 * 1024);
  FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(listing, next, buffer.data(),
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
  BALE_ASSIGN_OR_RETURN(OwnedHandle opened,
                        openJudged(*this, name, FILE_READ_ATTRIBUTES, kShareAll, subject));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(win32Handle(opened.get()), &size)) {
    return failureFromWin32(::GetLastError(), subject);
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

Folder::NameLimit Folder::nameLimit() const {
  return {.length = 255, .inUtf16Units = true};
}

// A file's identity here is the same under every spelling of its name.
bool Folder::foldsLetterCase(const std::string& name, const File& file) const {
  std::string other = otherLetterCase(name);
  if (other == name) return false;
  Result<Located> at = locate(*this, other, other);
  if (!at.ok()) return false;
  HANDLE found = nullptr;
  if (openEntry(at->handle(), at->name, {FILE_READ_ATTRIBUTES, kShareAll}, &found) < 0)
    return false;
  bool same = identityOfHandle(found) == file.identity();
  ::CloseHandle(found);
  return same;
}

}  // namespace bale
