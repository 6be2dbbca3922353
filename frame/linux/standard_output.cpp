#include "frame/linux/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace bale {

StandardOutput::Buffer::Buffer() {
  setp(space_, space_ + sizeof space_);
}

bool StandardOutput::Buffer::drain() {
  const char* next = pbase();
  bool drained = true;
  while (next < pptr()) {
    ssize_t written = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      if (error_ == 0) error_ = errno;
      drained = false;
      break;
    }
    next += written;
  }
  // What could not be written is lost either way; the error stays.
  setp(space_, space_ + sizeof space_);
  return drained;
}

int StandardOutput::Buffer::overflow(int c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StandardOutput::Buffer::sync() {
  return drain() ? 0 : -1;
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
