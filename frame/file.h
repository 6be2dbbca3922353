// The programs' one way to the host's files: raw bytes, no translation, and
// every failure of the host turned into a Failure value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct stat;

#include "frame/byte_source.h"
#include "frame/result.h"

namespace bale {

// Maps a host error number onto the failure family; `path` tells a missing
// file (53) from a missing folder on the way to it (76).
Failure failureFromErrno(int error, const std::string& path);

class File : public ByteSource {
 public:
  // Opens an existing regular file for reading only; never creates one and
  // never blocks on a pipe or device. A folder or other non-file is 75.
  static Result<File> openForReading(const std::string& path);

  // The same for `name` in the folder held by `folderDescriptor`; failures
  // name `subject`.
  static Result<File> openForReadingAt(int folderDescriptor, const std::string& name,
                                       const std::string& subject);

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  const std::string& path() const { return path_; }
  int descriptor() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  Result<std::uint64_t> size() const;

  // Reads from the current position; fewer bytes than asked only at the end.
  Result<std::size_t> read(std::span<std::uint8_t> into);

  // Reads from `offset` without moving the current position; fewer bytes
  // than asked only at the end.
  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

  // Writes every byte at the current position.
  Status writeAll(std::span<const std::uint8_t> bytes);

  // Whether `path` names this very file, through links too.
  bool isSameFileAs(const std::string& path) const;
  bool isSameFileAs(const struct stat& other) const;

  // Makes what was written survive a power cut.
  Status sync();

  Status close();

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  friend class ReplacementFile;

  int fd_ = -1;
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// The length of the regular file at `path`, following links.
Result<std::uint64_t> fileSize(const std::string& path);

}  // namespace bale
