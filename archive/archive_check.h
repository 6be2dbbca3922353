// What a listing warns about: where an archive breaks the rules that every
// well-formed archive keeps. Reading does not depend on any of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_layout.h"

namespace bale {

// Fed the entries one at a time in directory order; holds none of them.
// Warnings are one line each, for a terminal. They name an entry by its
// number in the directory, from 1, as the listing's lines count them: the
// listing shows each name once.
class ArchiveCheck {
 public:
  // Checks the header, and what the members claim together, at once.
  ArchiveCheck(const ArchiveHeader& header, std::uint64_t directoryEnd, std::uint64_t fileSize,
               std::uint64_t claimedDataSize);

  // Checks the next entry in directory order.
  void add(const DirEntry& entry);

  // The warnings found since the last call, so that a caller can pass them
  // on as they come rather than let them pile up.
  std::vector<std::string> take() { return std::exchange(warnings_, {}); }

 private:
  std::uint64_t directoryEnd_;
  std::uint64_t expectedOffset_;  // where the next entry's data would begin
  std::uint64_t number_ = 0;      // of the last entry checked
  std::vector<std::string> warnings_;
};

}  // namespace bale
