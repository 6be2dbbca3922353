// The directory in two passes over one open source, holding no entry: the
// first reads it whole and keeps a hash of each block, the second reads it
// again and hands the entries out one at a time, block by verified block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_layout.h"
#include "base/byte_source.h"

namespace bale {

inline constexpr std::size_t kDirectoryBlockLength = std::size_t{64} * 1024;

class DirectoryReader {
 public:
  // The first pass: reads the header and `memberCount` entries from the
  // start of `source`, which must outlive the reader. It checks nothing of
  // the archive's own claims; a source that ends inside the header, an entry
  // or a name is kPastEndOfFile, naming `subject`, and a name longer than
  // kLongestName is kBadFileName, naming the name's first bytes, as soon as
  // one byte more of it is read. What it keeps grows with the bytes read
  // (one hash per `blockLength` bytes), never with the count or a name.
  static Result<DirectoryReader> check(ByteSource& source, std::string subject,
                                       std::size_t blockLength = kDirectoryBlockLength);

  const ArchiveHeader& header() const { return header_; }
  // The offset after the last terminator read.
  std::uint64_t directoryEnd() const { return directoryEnd_; }
  // The sum of every entry's data size: what the members claim together,
  // shared data counted as often as it is claimed.
  std::uint64_t claimedDataSize() const { return claimedDataSize_; }

  // The second pass: hands every entry to `visit` in directory order, in one
  // DirEntry reused from entry to entry, and stops at the first failing visit
  // with its failure. A block whose bytes differ from the first pass is
  // kPathFileAccess naming the subject, before any entry lying in it is handed
  // out; a name too long is refused here too.
  Status forEachEntry(const std::function<Status(const DirEntry&)>& visit) const;

 private:
  DirectoryReader(ByteSource& source, std::string subject, std::size_t blockLength)
      : source_(&source), subject_(std::move(subject)), blockLength_(blockLength) {}

  ByteSource* source_;
  std::string subject_;
  std::size_t blockLength_;
  ArchiveHeader header_;
  std::uint64_t directoryEnd_ = 0;
  std::uint64_t claimedDataSize_ = 0;
  std::vector<std::uint64_t> blockHashes_;
};

}  // namespace bale
