/*
 * Copies byte ranges from one file to another, in the kernel first and through a buffer when that
 * is refused. Both routes read at explicit offsets, so the source's own position does not move,
 * and write at the output's current position, which advances. RangeCopier serves small requests
 * from a window of bytes it has already read and hands larger ones to copyRange.
 */
#include "frame/copy_range.h"

#include <unistd.h>
#include <cerrno>

#include <memory>

namespace bale {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// Errors that mean only "not this way" for copy_file_range.
bool kernelCopyUnsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EOPNOTSUPP || error == EINVAL ||
         error == EBADF || error == ETXTBSY || error == EPERM;
}

}  // namespace

Status copyRangeByBuffer(File& from, std::uint64_t offset, File& to, std::uint64_t length) {
  if (length == 0) return {};
  // A 5-byte range allocates 5 bytes; a 3 MiB range allocates 1 MiB and takes at least three
  // rounds.
  std::size_t chunk = length < kChunk ? static_cast<std::size_t>(length) : kChunk;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[chunk]);
  if (!buffer) return makeFailure(kOutOfMemory, from.path());
  while (length > 0) {
    std::size_t want = length < chunk ? static_cast<std::size_t>(length) : chunk;
    ssize_t got = ::pread(from.descriptor(), buffer.get(), want, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failureFromErrno(errno, from.path());
    }
    if (got == 0) return makeFailure(kPastEndOfFile, from.path());
    // pread may return less than was asked, so only the bytes that arrived are written and
    // counted.
    BALE_RETURN_IF_FAILED(to.writeAll({buffer.get(), static_cast<std::size_t>(got)}));
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::uint64_t>(got);
  }
  return {};
}

Status copyRange(File& from, std::uint64_t offset, File& to, std::uint64_t length) {
  while (length > 0) {
    off_t position = static_cast<off_t>(offset);
    // Caps one call at 1 GiB; the loop carries on with the rest.
    std::size_t want = length < (1u << 30) ? static_cast<std::size_t>(length) : (1u << 30);
    ssize_t copied =
        ::copy_file_range(from.descriptor(), &position, to.descriptor(), nullptr, want, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // offset and length already leave out what the kernel has copied, so the buffer resumes
      // there and repeats nothing.
      if (kernelCopyUnsupported(errno)) return copyRangeByBuffer(from, offset, to, length);
      // The kernel names neither side; tell the output's troubles by theirs.
      int error = errno;
      bool outputSide = error == ENOSPC || error == EFBIG || error == EDQUOT;
      return failureFromErrno(error, outputSide ? to.path() : from.path());
    }
    // Some file systems answer 0 where they cannot copy; the buffer tells a
    // true end of the source from that.
    if (copied == 0) return copyRangeByBuffer(from, offset, to, length);
    offset += static_cast<std::uint64_t>(copied);
    length -= static_cast<std::uint64_t>(copied);
  }
  return {};
}

Status RangeCopier::copy(std::uint64_t offset, std::uint64_t length, File& to) {
  if (length > kSmall) return copyRange(from_, offset, to, length);
  if (length == 0) return {};
  // A window of 50 bytes at 100 serves 30 bytes at 120, which end exactly at 150, but not 31.
  bool inside = offset >= windowStart_ && offset + length <= windowStart_ + windowLength_;
  if (!inside) {
    if (!window_) {
      window_.reset(new (std::nothrow) std::uint8_t[kWindow]);
      // Without memory for the window the copy still goes ahead, just uncached.
      if (!window_) return copyRange(from_, offset, to, length);
    }
    windowStart_ = offset;
    // Emptied before the read, so that a failed read cannot leave old bytes passing for those at
    // the new start.
    windowLength_ = 0;
    Result<std::size_t> got = from_.readAt(offset, {window_.get(), kWindow});
    if (!got.ok()) return got.failure();
    windowLength_ = got.value();
    // A short window is normal near the end of the file and fails only if it misses part of this
    // request. kWindow must therefore be no smaller than kSmall.
    if (windowLength_ < length) return makeFailure(kPastEndOfFile, from_.path());
  }
  return to.writeAll({window_.get() + (offset - windowStart_), static_cast<std::size_t>(length)});
}

}  // namespace bale
