// The archive: a 16-byte header, one directory entry per member, then the
// members' data. Every number is a value field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bale {

inline constexpr std::array<char, 4> kMagic = {'B', 'I', 'G', 'F'};
inline constexpr std::int32_t kHeaderLength = 16;
// Two value fields and the name's terminating 0 byte.
inline constexpr std::int32_t kEntryFixedLength = 9;
// The longest member name taken, in bytes: no file system takes a longer
// path (Linux's PATH_MAX). A longer name is refused as soon as one byte
// more of it is read, and no more of it than that is ever held.
inline constexpr std::size_t kLongestName = 4096;

struct ArchiveHeader {
  std::array<char, 4> magic = kMagic;
  std::int32_t totalSize = 0;
  std::int32_t memberCount = 0;
  std::int32_t headerSize = 0;
};

struct DirEntry {
  std::int32_t dataOffset = 0;
  std::int32_t dataSize = 0;
  std::string name;  // without its terminating 0 byte

  // The offset just after the entry's data.
  std::uint64_t dataEnd() const {
    return static_cast<std::uint64_t>(dataOffset) + static_cast<std::uint64_t>(dataSize);
  }
  // Whether the data run past the end of a file of `fileSize` bytes: a run
  // stops before such a member, a listing warns of it.
  bool runsPastEnd(std::uint64_t fileSize) const { return dataEnd() > fileSize; }

  bool operator==(const DirEntry&) const = default;
};

struct ArchiveDirectory {
  ArchiveHeader header;
  std::vector<DirEntry> entries;
  std::uint64_t directoryEnd = 0;  // the offset after the last terminator read
};

}  // namespace bale
