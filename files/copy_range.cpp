/*
 * Moves or compares byte ranges of open files through memory of bounded size, reading at explicit
 * offsets and writing at the output's current position. The buffer copy and the comparison
 * allocate for a single call, while RangeCopier keeps its window between calls, so that a small
 * range is served from bytes already read or refills the window at its own offset. A failure
 * undoes nothing: bytes written before it stay in the output.
 */
#include "files/copy_range.h"

#include <cstring>

namespace bale {

namespace {

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

Status copyRangeByBuffer(File& from, std::uint64_t offset, File& to, std::uint64_t length) {
  if (length == 0) return {};
  std::size_t chunk = length < kChunk ? static_cast<std::size_t>(length) : kChunk;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[chunk]);
  if (!buffer) return makeFailure(kOutOfMemory, from.path());
  while (length > 0) {
    std::size_t want = length < chunk ? static_cast<std::size_t>(length) : chunk;
    BALE_ASSIGN_OR_RETURN(std::size_t got, from.readAt(offset, {buffer.get(), want}));
    // A read of nothing means the source has ended; without this check the loop would never
    // finish.
    if (got == 0) return makeFailure(kPastEndOfFile, from.path());
    BALE_RETURN_IF_FAILED(to.writeAll({buffer.get(), got}));
    offset += got;
    length -= got;
  }
  return {};
}

Result<bool> sameBytes(File& one, std::uint64_t oneOffset, File& other, std::uint64_t otherOffset,
                       std::uint64_t length) {
  constexpr std::size_t kCompared = std::size_t{64} * 1024;
  if (length == 0) return true;
  std::size_t chunk = length < kCompared ? static_cast<std::size_t>(length) : kCompared;
  std::unique_ptr<std::uint8_t[]> buffers(new (std::nothrow) std::uint8_t[2 * chunk]);
  if (!buffers) return makeFailure(kOutOfMemory, one.path());
  std::uint8_t* mine = buffers.get();
  std::uint8_t* theirs = mine + chunk;
  for (std::uint64_t done = 0; done < length;) {
    std::size_t want = length - done < chunk ? static_cast<std::size_t>(length - done) : chunk;
    BALE_ASSIGN_OR_RETURN(std::size_t got, one.readAt(oneOffset + done, {mine, want}));
    BALE_ASSIGN_OR_RETURN(std::size_t gotToo, other.readAt(otherOffset + done, {theirs, want}));
    // A short read counts as a difference even when both files end at the same place.
    if (got != want || gotToo != want || std::memcmp(mine, theirs, want) != 0) return false;
    done += want;
  }
  return true;
}

Status RangeCopier::copy(std::uint64_t offset, std::uint64_t length, File& to) {
  if (length > kSmall) return copyRange(from_, offset, to, length);
  if (length == 0) return {};
  bool inside = offset >= windowStart_ && offset + length <= windowStart_ + windowLength_;
  if (!inside) {
    if (!window_) {
      window_.reset(new (std::nothrow) std::uint8_t[kWindow]);
      if (!window_) return copyRange(from_, offset, to, length);
    }
    windowStart_ = offset;
    // Emptied before the read, so that after a failed one no later call takes the old bytes for
    // those at the new offset.
    windowLength_ = 0;
    BALE_ASSIGN_OR_RETURN(windowLength_, from_.readAt(offset, {window_.get(), kWindow}));
    // The window may come up short near the source's end as long as it still covers this range.
    if (windowLength_ < length) return makeFailure(kPastEndOfFile, from_.path());
  }
  return to.writeAll({window_.get() + (offset - windowStart_), static_cast<std::size_t>(length)});
}

}  // namespace bale
