#include "frame/linux/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace bale {

bool StandardOutput::Buffer::handOn(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // The first error stays.
      if (error_ == 0) error_ = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

StandardOutput::StandardOutput() : previous_(std::cout.rdbuf(&buffer_)) {}

StandardOutput::~StandardOutput() {
  std::cout.rdbuf(previous_);
}

std::optional<int> StandardOutput::close() {
  std::cout.flush();
  bool failed = buffer_.error() != 0 || !std::cout.good();
  int error = buffer_.error();
  // Anything written through C's stdio rather than std::cout.
  if (std::fflush(stdout) != 0) {
    if (!failed) error = errno;
    failed = true;
  }
  if (std::ferror(stdout)) failed = true;
  // Some file systems report a lost write only at close. A descriptor closed
  // from the start fails with EBADF here, which loses nothing by itself.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    if (!failed) error = errno;
    failed = true;
  }
  if (!failed) return std::nullopt;
  return error;
}

}  // namespace bale
