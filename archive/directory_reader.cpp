#include "archive/directory_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "archive/value_field.h"

namespace bale {

namespace {

// Reads the source in large blocks so that a name costs no call per byte.
class BufferedReader {
 public:
  BufferedReader(ByteSource& source, const std::string& subject)
      : source_(source), subject_(subject) {}

  std::uint64_t position() const { return consumed_ + next_; }

  Status readExact(std::uint8_t* into, std::size_t count) {
    while (count > 0) {
      BALE_RETURN_IF_FAILED(ensureBytes());
      std::size_t take = std::min(count, filled_ - next_);
      std::memcpy(into, buffer_.data() + next_, take);
      next_ += take;
      into += take;
      count -= take;
    }
    return {};
  }

  Status readValueField(std::int32_t& value) {
    std::array<std::uint8_t, kValueFieldLength> field{};
    BALE_RETURN_IF_FAILED(readExact(field.data(), field.size()));
    value = read24(field[1], field[2], field[3]);  // byte 0 is never examined
    return {};
  }

  // Appends bytes up to the next 0 byte and consumes that 0 too.
  Status readName(std::string& name) {
    for (;;) {
      BALE_RETURN_IF_FAILED(ensureBytes());
      const std::uint8_t* start = buffer_.data() + next_;
      std::size_t available = filled_ - next_;
      const void* zero = std::memchr(start, 0, available);
      std::size_t take = zero ? static_cast<const std::uint8_t*>(zero) - start : available;
      name.append(reinterpret_cast<const char*>(start), take);
      next_ += take;
      if (zero) {
        ++next_;
        return {};
      }
    }
  }

 private:
  Status ensureBytes() {
    if (next_ < filled_) return {};
    consumed_ += filled_;
    next_ = filled_ = 0;
    Result<std::size_t> got = source_.read(buffer_);
    if (!got.ok()) return got.failure();
    if (got.value() == 0) return makeFailure(kPastEndOfFile, subject_);
    filled_ = got.value();
    return {};
  }

  ByteSource& source_;
  const std::string& subject_;
  std::array<std::uint8_t, 64 * 1024> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace

Result<ArchiveDirectory> readDirectory(ByteSource& source, const std::string& subject) {
  auto reader = std::make_unique<BufferedReader>(source, subject);
  ArchiveDirectory directory;
  ArchiveHeader& header = directory.header;
  BALE_RETURN_IF_FAILED(
      reader->readExact(reinterpret_cast<std::uint8_t*>(header.magic.data()), header.magic.size()));
  BALE_RETURN_IF_FAILED(reader->readValueField(header.totalSize));
  BALE_RETURN_IF_FAILED(reader->readValueField(header.memberCount));
  BALE_RETURN_IF_FAILED(reader->readValueField(header.headerSize));

  for (std::int32_t i = 0; i < header.memberCount; ++i) {
    DirEntry entry;
    BALE_RETURN_IF_FAILED(reader->readValueField(entry.dataOffset));
    BALE_RETURN_IF_FAILED(reader->readValueField(entry.dataSize));
    BALE_RETURN_IF_FAILED(reader->readName(entry.name));
    directory.entries.push_back(std::move(entry));
  }
  directory.directoryEnd = reader->position();
  return directory;
}

}  // namespace bale
