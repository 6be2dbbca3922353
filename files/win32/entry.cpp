/*
 * Opens entries beneath a folder's open handle, and tells from object names whether something lies
 * directly in a folder. Both openers pass the folder as the root of the lookup and return the raw
 * NTSTATUS, which win32ErrorOf turns into a Win32 code. The names objectNameOf gives can go to
 * nameDirectlyIn, which compares strings alone and opens nothing. Between calls only a name buffer
 * for each thread and the answer about Wine are kept.
 */
#include "files/win32/entry.h"

#include <vector>

namespace bale {

NTSTATUS openEntry(HANDLE folder, std::wstring_view name, const EntryOpening& how, HANDLE* handle) {
  constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033);
  *handle = nullptr;
  // A UNICODE_STRING counts bytes in 16 bits: 32767 characters make 65534 and fit, while 32768
  // would make 65536, wrap to 0 and name the folder itself.
  if (name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"\\/") != std::wstring_view::npos ||
      name.size() * sizeof(wchar_t) > 0xFFFF) {
    return kNameInvalid;
  }
  UNICODE_STRING text{};
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, how.security);
  IO_STATUS_BLOCK io{};
  // Synchronous I/O needs SYNCHRONIZE, so it is added to whatever access the caller asks for.
  return ::NtCreateFile(handle, how.access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io,
                        nullptr, FILE_ATTRIBUTE_NORMAL, how.share, how.disposition,
                        how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// An empty name beneath a handle is the object itself.
NTSTATUS openFolderItself(HANDLE folder, ACCESS_MASK access, HANDLE* handle) {
  UNICODE_STRING none{};
  OBJECT_ATTRIBUTES self{};
  InitializeObjectAttributes(&self, &none, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  *handle = nullptr;
  return ::NtCreateFile(handle, access | SYNCHRONIZE, &self, &io, nullptr, 0,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                        FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

DWORD win32ErrorOf(NTSTATUS status) {
  return ::RtlNtStatusToDosError(status);
}

// Not GetFinalPathNameByHandleW, which under Wine fails on any name longer
// than MAX_PATH whatever room it is given.
std::optional<std::wstring> objectNameOf(HANDLE handle) {
  constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005);
  constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
  // Room for the longest name the system gives, grown if it asks for more.
  static thread_local std::vector<BYTE> buffer(sizeof(UNICODE_STRING) + 32768 * sizeof(wchar_t));
  for (int attempt = 0; attempt < 2; ++attempt) {
    ULONG needed = 0;
    NTSTATUS status = ::NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                                      static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) {
      const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
      if (!name->Buffer || name->Length == 0) return std::nullopt;
      return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
    }
    // Another try helps only if the system wants more room than the buffer has; any other failure
    // would just repeat.
    if ((status != kBufferOverflow && status != kInfoLengthMismatch) || needed <= buffer.size()) {
      return std::nullopt;
    }
    buffer.resize(needed);
  }
  return std::nullopt;
}

std::optional<std::wstring_view> nameDirectlyIn(std::wstring_view path, std::wstring_view folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.remove_suffix(1);
  std::size_t last = path.find_last_of(L'\\');
  if (last == std::wstring_view::npos || last + 1 == path.size()) return std::nullopt;
  // With last at 28, \Device\HarddiskVolume2\cars\car.viv is compared by its first 28 characters,
  // \Device\HarddiskVolume2\cars; an entry one folder deeper differs there.
  if (::CompareStringOrdinal(path.data(), static_cast<int>(last), folder.data(),
                             static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    return std::nullopt;
  }
  // The answer points into path's own characters, so it must not outlive them.
  return path.substr(last + 1);
}

bool underWine() {
  static const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace bale
