/*
 * Carries out the opening, identifying, reading, writing and closing behind File with Linux system
 * calls. Names are opened relative to a folder descriptor, and the descriptor that results is
 * checked before it is handed out as a File. Later calls work on that descriptor alone, and the
 * stored path serves only to name failures. Interrupted reads and writes are taken up again here,
 * so callers see either a finished transfer or a failure.
 */
#include "files/file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include <atomic>

#include "files/host.h"
#include "files/linux/descriptors.h"
#include "files/linux/system_error.h"

namespace bale {

namespace {

// Kernels before 5.6 have no openat2; their lookups are walked again by
// hand (judgeLinks), which refuses every link of /proc's.
std::atomic<bool> noOpenat2{false};

}  // namespace

int openWithoutMagicLinks(int folder, const char* name, int flags) {
  if (!noOpenat2.load()) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_MAGICLINKS;
    // The retries are bounded so that a lookup that keeps being disturbed ends; after the
    // sixteenth the last errno stands and the caller gets -1.
    for (int attempt = 0; attempt < 16; ++attempt) {
      long fd = ::syscall(SYS_openat2, folder, name, &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EAGAIN || errno == EINTR) continue;
      if (errno != ENOSYS) return -1;
      noOpenat2.store(true);
      break;
    }
    if (!noOpenat2.load()) return -1;
  }
  return ::openat(folder, name, flags);
}

Result<File> openForReadingIn(int folder, const std::string& name, const std::string& subject) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  // Non-blocking so that a pipe named like a member cannot hang the run.
  int fd = openWithoutMagicLinks(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, because the fstatat below overwrites errno.
    int error = errno;
    // A way that leads somewhere, though not without a magic link; a loop
    // of links leads nowhere.
    struct stat info {};
    if (error == ELOOP && ::fstatat(folder, name.c_str(), &info, 0) == 0) {
      return makeFailure(kPermissionDenied, subject, "a link into a process's files in /proc");
    }
    return failureOfLookup(error, folder, name, subject);
  }
  File file = File::adopt(fd, subject);
  struct stat info {};
  // The type is asked of the open descriptor and not of the name, which could lead to another file
  // by now.
  if (::fstat(fd, &info) != 0) return failureFromErrno(errno, subject);
  if (!S_ISREG(info.st_mode)) return makeFailure(kPathFileAccess, subject);
  // Non-blocking mode was wanted for the open alone; the other status flags are kept as they are.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return failureFromErrno(errno, subject);
  }
  return file;
}

// File names are plain bytes here, so a member's name is passed through unconverted and this
// cannot fail.
Result<std::string> hostNameOfMember(const std::string& bytes) {
  return bytes;
}

Result<File> host::openForReading(const std::string& path) {
  return openForReadingIn(AT_FDCWD, path, path);
}

FileIdentity host::handleIdentity(NativeHandle handle) {
  struct stat info {};
  return ::fstat(descriptorOf(handle), &info) == 0 ? identityOf(info) : FileIdentity{};
}

// Opens nothing, so a file the user may not read still has an identity.
FileIdentity host::pathIdentity(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? identityOf(info) : FileIdentity{};
}

int closeNativeHandle(NativeHandle handle) {
  // After EINTR the descriptor is gone all the same.
  if (::close(descriptorOf(handle)) != 0 && errno != EINTR) return errno;
  return 0;
}

Result<std::uint64_t> File::size() const {
  struct stat info {};
  if (::fstat(descriptorOf(handle_.get()), &info) != 0) return failureFromErrno(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

Result<FileStamp> File::stamp() const {
  struct stat info {};
  if (::fstat(descriptorOf(handle_.get()), &info) != 0) return failureFromErrno(errno, path_);
  // One count of nanoseconds for each time: 2 s and 5 ns become 2,000,000,005.
  auto nanoseconds = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
  };
  return FileStamp{static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                   nanoseconds(info.st_ctim), static_cast<std::uint64_t>(info.st_nlink)};
}

// Fills `into` unless the file ends first, so a short count means the end and not an interruption:
// 10 bytes asked at offset 95 of a 100-byte file give 5. pread leaves the file position alone,
// which writeAll depends on.
Result<std::size_t> File::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    ssize_t got = ::pread(descriptorOf(handle_.get()), into.data() + done, into.size() - done,
                          static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes at the current position and goes on after a short write. On failure, the bytes already
// written stay in the file.
Status File::writeAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(descriptorOf(handle_.get()), bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, path_);
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

Status File::sync() {
  if (::fsync(descriptorOf(handle_.get())) != 0) return failureFromErrno(errno, path_);
  return {};
}

Status File::close() {
  if (int error = handle_.close()) return failureFromErrno(error, path_);
  return {};
}

}  // namespace bale
