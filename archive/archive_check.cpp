/*
 * Turns mismatches between an archive's claims and its measured lengths into lines of warning
 * text. The constructor judges the header once and sets the expected offset to the directory's
 * end. Each add() compares one entry with that offset and then moves it on, so entries have to
 * come in directory order.
 */
#include "archive/archive_check.h"

#include "archive/value_field.h"

namespace bale {

ArchiveCheck::ArchiveCheck(const ArchiveHeader& header, std::uint64_t directoryEnd,
                           std::uint64_t fileSize, std::uint64_t claimedDataSize)
    : directoryEnd_(directoryEnd), expectedOffset_(directoryEnd) {
  if (header.magic != kMagic) warnings_.push_back("the magic is not \"BIGF\"");
  if (static_cast<std::uint64_t>(header.totalSize) != fileSize) {
    warnings_.push_back("the total size " + std::to_string(header.totalSize) +
                        " differs from the file's length " + std::to_string(fileSize));
  }
  if (static_cast<std::uint64_t>(header.headerSize) != directoryEnd) {
    warnings_.push_back("the header size " + std::to_string(header.headerSize) +
                        " differs from the directory's end " + std::to_string(directoryEnd));
  }
  // A sum of exactly kMaxFieldValue gives no warning; only more does.
  if (claimedDataSize > static_cast<std::uint64_t>(kMaxFieldValue)) {
    warnings_.push_back("the members claim " + std::to_string(claimedDataSize) +
                        " bytes, more than an archive holds (" + std::to_string(kMaxFieldValue) +
                        "); a run refuses to write them");
  }
}

void ArchiveCheck::add(const DirEntry& entry) {
  std::uint64_t offset = static_cast<std::uint64_t>(entry.dataOffset);
  const std::string which = "entry " + std::to_string(++number_);
  if (offset != expectedOffset_) {
    warnings_.push_back(which + " begins at " + std::to_string(entry.dataOffset) +
                        ", not right after the one before (" + std::to_string(expectedOffset_) +
                        ")");
  }
  if (offset < directoryEnd_ && entry.dataSize > 0) {
    warnings_.push_back(which + " begins inside the directory");
  }
  // Follows the entry's own claim even when it was out of place, so one gap gives one warning:
  // after 10 bytes at 200, the next is expected at 210.
  expectedOffset_ = entry.dataEnd();
}

}  // namespace bale
