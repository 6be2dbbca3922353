// Archives built from arbitrary names and sizes read back to exactly what
// went in: the same names, sizes and data, each where its entry says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_plan.h"
#include "archive/directory_reader.h"
#include "testing/memory_source.h"

namespace {

// Unlike assert, abort works in a build with NDEBUG too, and libFuzzer keeps the input that led to
// it.
void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<bale::PlannedMember> members;
  std::vector<std::string> contents;
  bool holdsZero = false;
  bool huge = false;
  std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 40);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    bale::PlannedMember member;
    member.name = input.ConsumeRandomLengthString(64);
    // One such name spoils the whole list, so the flag stays set through the later members.
    holdsZero = holdsZero || member.name.find('\0') != std::string::npos;
    if (input.ConsumeBool()) {
      // A size past the field, beyond 32 bits too; never written out.
      member.size = input.ConsumeIntegral<std::uint64_t>() | (1ull << 24);
      // Bit 24 lifts even a drawn 0 to 16,777,216, so the plan has to be refused.
      huge = true;
      // An empty entry keeps contents[i] in step with members[i].
      contents.emplace_back();
    } else {
      contents.push_back(input.ConsumeRandomLengthString(512));
      member.size = contents.back().size();
    }
    members.push_back(std::move(member));
  }

  bale::Result<bale::ArchiveDirectory> plan = bale::planArchive(members);
  if (!plan.ok()) {
    // Only these two causes excuse a refusal: an empty list, or 40 members of 512 bytes (20,480 in
    // all), must be planned.
    check(holdsZero || huge);
    return 0;
  }
  check(!holdsZero && !huge);
  bale::Result<std::string> front = bale::encodeFront(plan.value());
  check(front.ok());
  std::string archive = front.value();
  // Data follows the front with no gap, in member order: contents of 3 and 5 bytes must bring the
  // total to headerSize + 8.
  check(archive.size() == static_cast<std::size_t>(plan->header.headerSize));
  for (const std::string& content : contents) archive += content;
  check(archive.size() == static_cast<std::size_t>(plan->header.totalSize));

  bale::MemorySource source(archive);
  bale::Result<bale::DirectoryReader> back = bale::DirectoryReader::check(source, "built");
  check(back.ok());
  check(back->header().totalSize == plan->header.totalSize);
  check(back->header().headerSize == plan->header.headerSize);
  check(back->directoryEnd() == static_cast<std::uint64_t>(plan->header.headerSize));
  check(static_cast<std::size_t>(back->header().memberCount) == members.size());
  std::size_t i = 0;
  bale::Status walked = back->forEachEntry([&](const bale::DirEntry& entry) {
    // Comes before the indexing below, in case the reader hands out more entries than went in.
    check(i < members.size());
    check(entry.name == members[i].name);
    check(static_cast<std::uint64_t>(entry.dataSize) == members[i].size);
    // The size was matched just above, so equality means this member's whole data lies at the
    // stated offset.
    check(archive.compare(entry.dataOffset, entry.dataSize, contents[i]) == 0);
    ++i;
    return bale::Status();
  });
  // The count catches a walk that ends early yet reports success.
  check(walked.ok() && i == members.size());
  return 0;
}
