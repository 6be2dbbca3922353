#include "archive/archive_check.h"

#include "frame/terminal_text.h"

namespace bale {

namespace {

// Warnings are terminal lines.
std::string quoted(const std::string& name) {
  return "\"" + terminalSafe(name) + "\"";
}

}  // namespace

std::vector<std::string> archiveWarnings(const ArchiveDirectory& directory,
                                         std::uint64_t fileSize) {
  std::vector<std::string> warnings;
  const ArchiveHeader& header = directory.header;
  if (header.magic != kMagic) warnings.push_back("the magic is not \"BIGF\"");
  if (static_cast<std::uint64_t>(header.totalSize) != fileSize) {
    warnings.push_back("the total size " + std::to_string(header.totalSize) +
                       " differs from the file's length " + std::to_string(fileSize));
  }
  if (static_cast<std::uint64_t>(header.headerSize) != directory.directoryEnd) {
    warnings.push_back("the header size " + std::to_string(header.headerSize) +
                       " differs from the directory's end " +
                       std::to_string(directory.directoryEnd));
  }
  std::uint64_t expectedOffset = directory.directoryEnd;
  for (const DirEntry& entry : directory.entries) {
    std::uint64_t end = static_cast<std::uint64_t>(entry.dataOffset) + entry.dataSize;
    if (static_cast<std::uint64_t>(entry.dataOffset) != expectedOffset) {
      warnings.push_back("member " + quoted(entry.name) + " begins at " +
                         std::to_string(entry.dataOffset) + ", not right after the one before (" +
                         std::to_string(expectedOffset) + ")");
    }
    if (end > fileSize) {
      warnings.push_back("member " + quoted(entry.name) + " runs past the end of the file");
    }
    if (static_cast<std::uint64_t>(entry.dataOffset) < directory.directoryEnd &&
        entry.dataSize > 0) {
      warnings.push_back("member " + quoted(entry.name) + " begins inside the directory");
    }
    expectedOffset = end;
  }
  return warnings;
}

}  // namespace bale
