// Lays out an archive from its members' names and sizes, and encodes its
// header and directory. Everything is settled before a byte is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_layout.h"
#include "base/result.h"

namespace bale {

struct PlannedMember {
  std::string name;
  std::uint64_t size = 0;
};

// Header and entries, data back to back in the order given. An archive that
// would pass 16,777,215 bytes is kInvalidArgument, no sum wrapping on the way;
// a name holding a 0 byte is kBadFileName.
Result<ArchiveDirectory> planArchive(const std::vector<PlannedMember>& members);

// The header and directory bytes of a planned archive: the magic, the value
// fields through calcul, each name and its 0 byte.
Result<std::string> encodeFront(const ArchiveDirectory& directory);

}  // namespace bale
