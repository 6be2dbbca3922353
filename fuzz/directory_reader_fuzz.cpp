// Arbitrary bytes through both passes, over blocks of several lengths: the
// first must end in a directory, kPastEndOfFile or (a name too long)
// kBadFileName, never read outside its input or grow without bytes; the second must hand out the
// same entries whatever the block length, and after a byte of the directory changed between the
// passes, only entries lying wholly before that byte's block, then 75.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/directory_reader.h"
#include "testing/memory_source.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

struct Walk {
  bale::Status status;
  std::vector<bale::DirEntry> entries;
  std::vector<std::uint64_t> ends;  // the offset after each entry
};

Walk walk(const bale::DirectoryReader& reader) {
  Walk result;
  std::uint64_t position = bale::kHeaderLength;
  result.status = reader.forEachEntry([&](const bale::DirEntry& entry) {
    position += bale::kEntryFixedLength + entry.name.size();
    result.entries.push_back(entry);
    result.ends.push_back(position);
    return bale::Status();
  });
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<bale::DirEntry> first;
  int outcome = -1;  // the first pass's answer must not depend on the block length
  for (std::size_t blockLength : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{64},
                                  bale::kDirectoryBlockLength}) {
    std::string mutable_bytes = bytes;
    bale::MemorySource source(mutable_bytes);
    bale::Result<bale::DirectoryReader> reader =
        bale::DirectoryReader::check(source, "input", blockLength);
    int answer = reader.ok() ? 0 : bale::numberValue(reader.failure().number);
    check(outcome == -1 || outcome == answer);
    outcome = answer;
    if (!reader.ok()) {
      bale::FailureNumber number = reader.failure().number;
      check(number == bale::kPastEndOfFile ||
            (number == bale::kBadFileName &&
             reader.failure().subject.size() == bale::kLongestName + 1));
      continue;
    }
    std::uint64_t end = reader->directoryEnd();
    std::uint64_t count = static_cast<std::uint64_t>(reader->header().memberCount);
    // Every entry takes at least nine bytes of the input.
    check(end <= size && bale::kHeaderLength + bale::kEntryFixedLength * count <= end);

    Walk whole = walk(reader.value());
    check(whole.status.ok());
    check(whole.entries.size() == count);
    check(whole.ends.empty() ? end == bale::kHeaderLength : whole.ends.back() == end);
    if (blockLength == 1) first = whole.entries;
    check(whole.entries == first);
    for (const bale::DirEntry& entry : whole.entries)
      check(entry.name.size() <= bale::kLongestName);

    // One byte changed between the passes.
    std::size_t changed = (data[0] * 131u + data[size - 1]) % size;
    mutable_bytes[changed] = static_cast<char>(mutable_bytes[changed] ^ 0x5A);
    Walk after = walk(reader.value());
    if (changed >= end) {
      check(after.status.ok() && after.entries == whole.entries);
      continue;
    }
    check(!after.status.ok() && after.status.failure().number == bale::kPathFileAccess);
    std::uint64_t blockStart = changed / blockLength * blockLength;
    std::size_t before = 0;
    while (before < whole.ends.size() && whole.ends[before] <= blockStart) ++before;
    check(after.entries.size() == before);
    for (std::size_t i = 0; i < after.entries.size(); ++i) {
      check(after.entries[i] == whole.entries[i] && whole.ends[i] <= blockStart);
    }
  }
  return 0;
}
