#include "files/copy_range.h"

#include <unistd.h>
#include <cerrno>

#include "files/linux/descriptors.h"
#include "files/linux/system_error.h"

namespace bale {

namespace {

// Errors that mean only "not this way" for copy_file_range.
bool kernelCopyUnsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EOPNOTSUPP || error == EINVAL ||
         error == EBADF || error == ETXTBSY || error == EPERM;
}

}  // namespace

Status copyRange(File& from, std::uint64_t offset, File& to, std::uint64_t length) {
  while (length > 0) {
    off_t position = static_cast<off_t>(offset);
    std::size_t want = length < (1u << 30) ? static_cast<std::size_t>(length) : (1u << 30);
    ssize_t copied = ::copy_file_range(descriptorOf(from.handle()), &position,
                                       descriptorOf(to.handle()), nullptr, want, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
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

}  // namespace bale
