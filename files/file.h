// The programs' one way to the host's files: raw bytes, no translation, and
// every failure of the host turned into a Failure value. Each host folder
// implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/byte_source.h"
#include "base/result.h"
#include "files/owned_handle.h"
#include "path_rules.h"  // the host's own, from files/<host>/

namespace bale {

// Which file a name leads to, whatever the name: the same two numbers mean
// the same file on the same volume.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool known() const { return index != 0 || volume != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// What tells that a file's bytes may have changed while it was held open.
// The times are in the host's own units.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;  // anything of the file's, its names too
  std::uint64_t names = 0;   // hard links

  bool operator==(const FileStamp&) const = default;
};

// Whether bytes read between the two stamps may be neither the old nor the
// new ones: the size or the modification time moved, or the change time
// did while the file kept its names. A file that lost a name (one renamed
// over it) had its change time moved and nothing of its bytes.
inline bool changedBetween(const FileStamp& before, const FileStamp& after) {
  return before.size != after.size || before.modified != after.modified ||
         (before.changed != after.changed && before.names == after.names);
}

class File : public ByteSource {
 public:
  // Opens an existing regular file for reading only; never creates one and
  // never blocks on a pipe or device. A folder or other non-file is kPathFileAccess.
  static Result<File> openForReading(const std::string& path);

  // Takes an open handle over; for the host's own code. `path` names the
  // file in failures.
  static File adopt(NativeHandle handle, std::string path);

  File() = default;

  const std::string& path() const { return path_; }
  NativeHandle handle() const { return handle_.get(); }
  // Asked of the host on first use: most files are never compared.
  const FileIdentity& identity() const;

  Result<std::uint64_t> size() const;
  Result<FileStamp> stamp() const;

  // Reads from `offset` without moving the current position; fewer bytes
  // than asked only at the end.
  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

  // Writes every byte at the current position.
  Status writeAll(std::span<const std::uint8_t> bytes);

  // Whether `path` names this very file, through links too.
  bool isSameFileAs(const std::string& path) const;

  // Makes what was written survive a power cut.
  Status sync();

  Status close();

 private:
  File(NativeHandle handle, std::string path);

  OwnedHandle handle_;
  std::string path_;
  mutable std::optional<FileIdentity> identity_;
};

// A member's name, as the bytes the archive holds, in this host's path
// text: the same bytes on POSIX hosts; on Windows, where 8-bit names are in
// the system's ANSI code page, those characters in UTF-8 (kBadFileName,
// naming the bytes, where they do not convert).
Result<std::string> hostNameOfMember(const std::string& bytes);

// Whether this host judges a member's name as Windows sees it, in UTF-16,
// rather than as the bytes it is.
inline constexpr bool kWindowsNames = path_rules::kWindowsNames;

}  // namespace bale
