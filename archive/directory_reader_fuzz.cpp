// Arbitrary bytes through the reading pass: it must end in a directory or a
// failure value, never read outside its input or grow without bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "archive/directory_reader.h"

namespace {

class MemorySource : public bale::ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bale::Result<std::size_t> read(std::span<std::uint8_t> into) override {
    std::size_t take = std::min(into.size(), size_ - next_);
    if (take > 0) std::memcpy(into.data(), data_ + next_, take);
    next_ += take;
    return take;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  bale::Result<bale::ArchiveDirectory> directory = bale::readDirectory(source, "input");
  if (!directory.ok()) {
    if (directory.failure().number != bale::kPastEndOfFile) std::abort();
    return 0;
  }
  // Every entry takes at least nine bytes of the input.
  std::size_t least = 16 + 9 * directory->entries.size();
  if (least > size || directory->directoryEnd > size) std::abort();
  if (static_cast<std::size_t>(directory->header.memberCount) != directory->entries.size()) {
    std::abort();
  }
  return 0;
}
