#include "archive/directory_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "archive/value_field.h"
#include "base/terminal_text.h"

namespace bale {

namespace {

static_assert(kLongestName <= kLongestShown, "a name that is taken is shown whole");

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t word(const std::uint8_t* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint64_t avalanche(std::uint64_t h) {
  h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
  h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Not a defence against forgery, only against a file changed under us. Every
// step is invertible, so a change within one word always shows; four lanes
// keep the multiplies of a block overlapping.
std::uint64_t blockHash(const std::uint8_t* bytes, std::size_t length) {
  std::array<std::uint64_t, 4> lanes = {kPrime1, kPrime2, kPrime3, ~kPrime1};
  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    for (std::size_t j = 0; j < lanes.size(); ++j) {
      lanes[j] = std::rotl(lanes[j] + word(bytes + i + 8 * j) * kPrime2, 31) * kPrime1;
    }
  }
  std::uint64_t h = length;
  for (std::uint64_t lane : lanes) h = (h ^ avalanche(lane)) * kPrime1;
  for (; i + 8 <= length; i += 8) h = std::rotl(h ^ (word(bytes + i) * kPrime2), 27) * kPrime1;
  for (; i < length; ++i) h = std::rotl(h ^ (bytes[i] * kPrime3), 11) * kPrime1;
  return avalanche(h);
}

// Fills `into` from `offset` as far as the source goes.
Result<std::size_t> readFully(ByteSource& source, std::uint64_t offset,
                              std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    BALE_ASSIGN_OR_RETURN(std::size_t got, source.readAt(offset + done, into.subspan(done)));
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The directory's bytes one block at a time, in large runs so that an entry
// costs no call per byte. Recording, it reads each block as far as the
// source goes and hashes it once the parse has passed its end (the last
// block only as far as the directory reaches). Verifying, it reads each
// block over exactly the bytes hashed and refuses it unless the hash agrees,
// before any of its bytes is used.
class BlockCursor {
 public:
  // Recording: the hashes go to `hashes`.
  BlockCursor(ByteSource& source, const std::string& subject, std::size_t blockLength,
              std::vector<std::uint64_t>& hashes)
      : source_(source), subject_(subject), block_(blockLength), recorded_(&hashes) {}

  // Verifying against `hashes` of a directory that ends at `end`.
  BlockCursor(ByteSource& source, const std::string& subject, std::size_t blockLength,
              const std::vector<std::uint64_t>& hashes, std::uint64_t end)
      : source_(source), subject_(subject), block_(blockLength), expected_(&hashes), end_(end) {}

  std::uint64_t position() const { return blockStart_ + next_; }
  const std::uint8_t* current() const { return block_.data() + next_; }
  std::size_t available() const { return filled_ - next_; }
  void advance(std::size_t count) { next_ += count; }

  Status readExact(std::uint8_t* into, std::size_t count) {
    while (count > 0) {
      if (available() == 0) BALE_RETURN_IF_FAILED(nextBlock());
      std::size_t take = std::min(count, available());
      std::memcpy(into, current(), take);
      next_ += take;
      into += take;
      count -= take;
    }
    return {};
  }

  // Consumes bytes up to the next 0 byte and that 0 too, appending the bytes
  // before it to `name`. One byte past kLongestName the name is refused,
  // before another block is read and with no more of it held.
  Status readName(std::string& name) {
    for (;;) {
      if (available() == 0) BALE_RETURN_IF_FAILED(nextBlock());
      const void* zero = std::memchr(current(), 0, available());
      std::size_t take =
          zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - current())
               : available();
      std::size_t room = kLongestName + 1 - name.size();
      if (take >= room) {
        name.append(reinterpret_cast<const char*>(current()), room);
        return makeFailure(kBadFileName, name);
      }
      name.append(reinterpret_cast<const char*>(current()), take);
      next_ += take;
      if (zero) {
        ++next_;
        return {};
      }
    }
  }

  // Recording: hashes the last block as far as the parse went.
  void finish() { recorded_->push_back(blockHash(block_.data(), next_)); }

 private:
  Status nextBlock() {
    if (recorded_ && blocks_ > 0) {
      // A short block was the source's end: a file growing now must not
      // shift the blocks that the second pass reads again.
      if (filled_ < block_.size()) return makeFailure(kPastEndOfFile, subject_);
      recorded_->push_back(blockHash(block_.data(), filled_));
    }
    blockStart_ += filled_;
    next_ = filled_ = 0;
    return recorded_ ? readRecorded() : readVerified();
  }

  Status readRecorded() {
    BALE_ASSIGN_OR_RETURN(std::size_t got, readFully(source_, blockStart_, block_));
    if (got == 0) return makeFailure(kPastEndOfFile, subject_);
    filled_ = got;
    ++blocks_;
    return {};
  }

  Status readVerified() {
    // Past the directory's end the first pass read nothing to compare with.
    if (blockStart_ >= end_ || blocks_ >= expected_->size()) return changed();
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), end_ - blockStart_));
    BALE_ASSIGN_OR_RETURN(std::size_t got, readFully(source_, blockStart_, {block_.data(), want}));
    if (got != want || blockHash(block_.data(), want) != (*expected_)[blocks_]) {
      return changed();
    }
    filled_ = want;
    ++blocks_;
    return {};
  }

  Failure changed() const { return makeFailure(kPathFileAccess, subject_); }

  ByteSource& source_;
  const std::string& subject_;
  std::vector<std::uint8_t> block_;
  std::vector<std::uint64_t>* recorded_ = nullptr;
  const std::vector<std::uint64_t>* expected_ = nullptr;
  std::uint64_t end_ = 0;
  std::uint64_t blockStart_ = 0;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::size_t blocks_ = 0;
};

Status readValueField(BlockCursor& cursor, std::int32_t& value) {
  std::array<std::uint8_t, kValueFieldLength> field{};
  BALE_RETURN_IF_FAILED(cursor.readExact(field.data(), field.size()));
  value = read24(field[1], field[2], field[3]);  // byte 0 is never examined
  return {};
}

// Nearly every entry lies whole in the current block: one memchr, no copy and
// no Status. Reads it into `entry` (or past it when that is null, adding its
// data size to `claimed`) and answers whether it did.
bool readEntryInBlock(BlockCursor& cursor, DirEntry* entry, std::uint64_t& claimed) {
  constexpr std::size_t kFields = 2 * kValueFieldLength;
  if (cursor.available() <= kFields) return false;
  const std::uint8_t* start = cursor.current();
  const void* zero = std::memchr(start + kFields, 0, cursor.available() - kFields);
  if (!zero) return false;
  std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
  if (length - kFields > kLongestName) return false;
  std::int32_t dataSize = read24(start[5], start[6], start[7]);
  if (entry) {
    entry->dataOffset = read24(start[1], start[2], start[3]);
    entry->dataSize = dataSize;
    entry->name.assign(reinterpret_cast<const char*>(start + kFields), length - kFields);
  } else {
    claimed += static_cast<std::uint64_t>(dataSize);
  }
  cursor.advance(length + 1);
  return true;
}

// The same for an entry that runs past the current block, or past the end,
// or whose name is too long.
Status readEntryAcrossBlocks(BlockCursor& cursor, DirEntry* entry, std::uint64_t& claimed) {
  DirEntry skipped;
  DirEntry& into = entry ? *entry : skipped;
  BALE_RETURN_IF_FAILED(readValueField(cursor, into.dataOffset));
  BALE_RETURN_IF_FAILED(readValueField(cursor, into.dataSize));
  into.name.clear();
  BALE_RETURN_IF_FAILED(cursor.readName(into.name));
  if (!entry) claimed += static_cast<std::uint64_t>(into.dataSize);
  return {};
}

}  // namespace

Result<DirectoryReader> DirectoryReader::check(ByteSource& source, std::string subject,
                                               std::size_t blockLength) {
  DirectoryReader reader(source, std::move(subject), std::max<std::size_t>(blockLength, 1));
  BlockCursor cursor(source, reader.subject_, reader.blockLength_, reader.blockHashes_);
  ArchiveHeader& header = reader.header_;
  BALE_RETURN_IF_FAILED(
      cursor.readExact(reinterpret_cast<std::uint8_t*>(header.magic.data()), header.magic.size()));
  BALE_RETURN_IF_FAILED(readValueField(cursor, header.totalSize));
  BALE_RETURN_IF_FAILED(readValueField(cursor, header.memberCount));
  BALE_RETURN_IF_FAILED(readValueField(cursor, header.headerSize));
  for (std::int32_t i = 0; i < header.memberCount; ++i) {
    if (!readEntryInBlock(cursor, nullptr, reader.claimedDataSize_)) {
      BALE_RETURN_IF_FAILED(readEntryAcrossBlocks(cursor, nullptr, reader.claimedDataSize_));
    }
  }
  cursor.finish();
  reader.directoryEnd_ = cursor.position();
  return reader;
}

Status DirectoryReader::forEachEntry(const std::function<Status(const DirEntry&)>& visit) const {
  BlockCursor cursor(*source_, subject_, blockLength_, blockHashes_, directoryEnd_);
  // The header's block hashed the same, so the header is the one checked.
  std::array<std::uint8_t, kHeaderLength> header{};
  BALE_RETURN_IF_FAILED(cursor.readExact(header.data(), header.size()));
  DirEntry entry;
  std::uint64_t unused = 0;
  for (std::int32_t i = 0; i < header_.memberCount; ++i) {
    if (!readEntryInBlock(cursor, &entry, unused)) {
      BALE_RETURN_IF_FAILED(readEntryAcrossBlocks(cursor, &entry, unused));
    }
    BALE_RETURN_IF_FAILED(visit(entry));
  }
  return {};
}

}  // namespace bale
