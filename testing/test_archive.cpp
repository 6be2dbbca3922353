/*
 * Builds an archive in two passes: the first adds up the header and data sizes, which the leading
 * fields need, and the second writes the entries with running offsets, followed by the data in the
 * same order.
 */
#include "testing/test_archive.h"

#include "testing/scratch_folder.h"

namespace bale::testing {

std::string valueField(std::uint32_t value, char lead) {
  // Big-endian, low 24 bits only: 2000 is 0x7D0 and gives 00 07 D0 after the lead byte.
  return std::string{lead, static_cast<char>((value >> 16) & 0xFF),
                     static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string entryBytes(std::uint32_t dataOffset, std::uint32_t dataSize, const std::string& name) {
  return valueField(dataOffset) + valueField(dataSize) + name + std::string(1, '\0');
}

std::string archiveBytes(const std::vector<TestMember>& members) {
  std::uint32_t headerSize = 16;
  std::uint32_t dataSize = 0;
  for (const TestMember& member : members) {
    // 9 is two 4-byte fields and the name's closing NUL.
    headerSize += static_cast<std::uint32_t>(member.name.size()) + 9;
    dataSize += static_cast<std::uint32_t>(member.data.size());
  }
  std::string bytes = "BIGF" + valueField(headerSize + dataSize) +
                      valueField(static_cast<std::uint32_t>(members.size())) +
                      valueField(headerSize);
  // Offsets count from the archive's start. For twoMemberArchive the header is 16 + 17 + 16 = 49
  // bytes, so the data start at 49 and 149 and the total is 2149.
  std::uint32_t offset = headerSize;
  for (const TestMember& member : members) {
    bytes += entryBytes(offset, static_cast<std::uint32_t>(member.data.size()), member.name);
    offset += static_cast<std::uint32_t>(member.data.size());
  }
  for (const TestMember& member : members) bytes += member.data;
  return bytes;
}

std::string twoMemberArchive() {
  return archiveBytes({{"carp.txt", patternBytes(100, 1)}, {"car.fce", patternBytes(2000, 2)}});
}

}  // namespace bale::testing
