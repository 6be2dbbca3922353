// Arbitrary bytes through the reading pass: it must end in a directory or a
// failure value, never read outside its input or grow without bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "archive/directory_reader.h"
#include "frame/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bale::MemorySource source({reinterpret_cast<const char*>(data), size});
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
