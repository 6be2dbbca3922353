/*
 * Wraps host descriptors in File, which owns one and closes it on destruction, and turns errno
 * values into Failure numbers. Opening checks that the target is a regular file and records its
 * device and inode, by which isSameFileAs later recognises it under other names. The transfer
 * loops resume after interrupts and partial transfers, so callers see a short count only at the
 * end of a file.
 */
#include "frame/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>

namespace bale {

namespace {

bool parentFolderExists(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name has no parent part and lies in the current folder, taken to exist.
  if (parent.empty()) return true;
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Failure failureFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // With "cars" present, "cars/GONE.VIV" is 53; without a "trucks" folder, "trucks/CAR.VIV" is
      // 76. The error comes in by value because the stat made here may overwrite errno.
      return makeFailure(parentFolderExists(path) ? kFileNotFound : kPathNotFound, path);
    case ENOTDIR:
      return makeFailure(kPathNotFound, path);
    case EACCES:
    case EPERM:
    case EROFS:
      return makeFailure(kPermissionDenied, path);
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return makeFailure(kDiskFull, path);
    case EIO:
      return makeFailure(kDeviceIoError, path);
    case EMFILE:
    case ENFILE:
      return makeFailure(kTooManyFiles, path);
    case ENOMEM:
      return makeFailure(kOutOfMemory, path);
    case ENAMETOOLONG:
    case EILSEQ:
      return makeFailure(kBadFileName, path);
    default:
      return makeFailure(kPathFileAccess, path);
  }
}

Result<File> File::openForReading(const std::string& path) {
  return openForReadingAt(AT_FDCWD, path, path);
}

Result<File> File::openForReadingAt(int folderDescriptor, const std::string& name,
                                    const std::string& subject) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  // Non-blocking so that a pipe named like a member cannot hang the run.
  int fd = ::openat(folderDescriptor, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failureFromErrno(errno, subject);
  // From here on the File owns the descriptor, so the failure returns below close it.
  File file(fd, subject);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failureFromErrno(errno, subject);
  if (!S_ISREG(info.st_mode)) return makeFailure(kPathFileAccess, subject);
  file.device_ = info.st_dev;
  file.inode_ = info.st_ino;
  // Non-blocking mode was wanted only for the open; later reads expect ordinary blocking
  // behaviour.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return failureFromErrno(errno, subject);
  }
  return file;
}

File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  // Leaves the source closed, so that its destructor does not close the descriptor now held here.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; a failure of that close goes
    // unreported.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::uint64_t> File::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return failureFromErrno(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

Result<std::size_t> File::read(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    // If 10 bytes are asked for and 6 arrive, the next round asks for 4 at position 6 of the
    // buffer.
    ssize_t got = ::read(fd_, into.data() + done, into.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<std::size_t> File::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    ssize_t got =
        ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Status File::writeAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, path_);
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

bool File::isSameFileAs(const std::string& path) const {
  struct stat theirs {};
  return ::stat(path.c_str(), &theirs) == 0 && isSameFileAs(theirs);
}

bool File::isSameFileAs(const struct stat& other) const {
  // An inode of 0 means no identity was recorded, and such a File matches nothing.
  return inode_ != 0 && other.st_dev == device_ && other.st_ino == inode_;
}

Status File::sync() {
  if (::fsync(fd_) != 0) return failureFromErrno(errno, path_);
  return {};
}

Status File::close() {
  if (fd_ < 0) return {};
  int fd = fd_;
  // Cleared before the close, so that neither a second call nor the destructor closes the number
  // again, even after a failure. By then it may belong to another file.
  fd_ = -1;
  // Linux releases the descriptor even when close is interrupted, so EINTR counts as closed.
  if (::close(fd) != 0 && errno != EINTR) return failureFromErrno(errno, path_);
  return {};
}

Result<std::uint64_t> fileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failureFromErrno(errno, path);
  if (!S_ISREG(info.st_mode)) return makeFailure(kPathFileAccess, path);
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace bale
