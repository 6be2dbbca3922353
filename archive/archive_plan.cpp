/*
 * Computes every offset and size of an archive from its members' names and sizes, then turns that
 * plan into the bytes that precede the data. Planning does all the limit checks in wide integers
 * before it narrows anything to the header's 32-bit fields. Encoding follows the plan as given and
 * passes on the failure of a field that cannot be written.
 */
#include "archive/archive_plan.h"

#include "archive/value_field.h"

namespace bale {

Result<ArchiveDirectory> planArchive(const std::vector<PlannedMember>& members) {
  // Counted in 64 bits and stopped at the field limit, so that neither huge
  // members nor many of them can wrap the sums.
  std::uint64_t headerSize = kHeaderLength;
  std::uint64_t totalSize = kHeaderLength;
  auto overLimit = [](std::uint64_t value) { return value > kMaxFieldValue; };
  for (const PlannedMember& member : members) {
    // A 0 byte would end the name early and shift everything after it.
    if (member.name.find('\0') != std::string::npos) return makeFailure(kBadFileName, member.name);
    // Each size is checked before it is added. The sums then grow by little more than twice the
    // limit per member, far from wrapping 64 bits.
    if (overLimit(member.size) || overLimit(member.name.size())) {
      return makeFailure(kInvalidArgument, member.name);
    }
    // Never more than totalSize, so the check on that one covers both.
    headerSize += member.name.size() + kEntryFixedLength;
    totalSize += member.name.size() + kEntryFixedLength + member.size;
    if (overLimit(totalSize)) return makeFailure(kInvalidArgument, member.name);
  }
  if (overLimit(members.size())) return makeFailure(kInvalidArgument);

  ArchiveDirectory directory;
  directory.header.totalSize = static_cast<std::int32_t>(totalSize);
  directory.header.memberCount = static_cast<std::int32_t>(members.size());
  directory.header.headerSize = static_cast<std::int32_t>(headerSize);
  directory.directoryEnd = headerSize;
  // The first data offset depends on all the names, hence a second loop. The offset ends at
  // totalSize, which is within the limit, so 32 bits are enough.
  std::int32_t offset = directory.header.headerSize;
  for (const PlannedMember& member : members) {
    DirEntry entry{offset, static_cast<std::int32_t>(member.size), member.name};
    offset += entry.dataSize;
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

Result<std::string> encodeFront(const ArchiveDirectory& directory) {
  const ArchiveHeader& header = directory.header;
  std::string bytes(header.magic.begin(), header.magic.end());
  BALE_RETURN_IF_FAILED(appendValueField(bytes, header.totalSize));
  BALE_RETURN_IF_FAILED(appendValueField(bytes, header.memberCount));
  BALE_RETURN_IF_FAILED(appendValueField(bytes, header.headerSize));
  for (const DirEntry& entry : directory.entries) {
    BALE_RETURN_IF_FAILED(appendValueField(bytes, entry.dataOffset));
    BALE_RETURN_IF_FAILED(appendValueField(bytes, entry.dataSize));
    bytes += entry.name;
    bytes += '\0';
  }
  return bytes;
}

}  // namespace bale
