// Copies bytes between files without holding a member in memory: in the
// kernel where it can, otherwise through one bounded buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/file.h"

namespace bale {

// Copies `length` bytes of `from`, starting at `offset`, to the current
// position of `to`. A source that ends first is kPastEndOfFile.
Status copyRange(File& from, std::uint64_t offset, File& to, std::uint64_t length);

// The same through the bounded buffer only; the fallback, open to tests.
Status copyRangeByBuffer(File& from, std::uint64_t offset, File& to, std::uint64_t length);

// Whether `length` bytes of `one` from `oneOffset` are those of `other`
// from `otherOffset`, read through one bounded buffer for each; either
// ending first is a difference.
Result<bool> sameBytes(File& one, std::uint64_t oneOffset, File& other, std::uint64_t otherOffset,
                       std::uint64_t length);

// Copies many ranges of one source. A small range is written from a window
// of the source held in memory, so that one read serves many small members
// laid side by side; a large one is copied in the kernel. The window's size
// is fixed, whatever the ranges.
class RangeCopier {
 public:
  static constexpr std::size_t kWindow = std::size_t{128} * 1024;
  static constexpr std::uint64_t kSmall = std::uint64_t{16} * 1024;

  explicit RangeCopier(File& from) : from_(from) {}

  Status copy(std::uint64_t offset, std::uint64_t length, File& to);

 private:
  File& from_;
  std::unique_ptr<std::uint8_t[]> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
};

}  // namespace bale
