// What a listing warns about: where an archive breaks the rules that every
// well-formed archive keeps. Reading does not depend on any of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_layout.h"

namespace bale {

// One line each, for a terminal: member names in them are escaped.
std::vector<std::string> archiveWarnings(const ArchiveDirectory& directory, std::uint64_t fileSize);

}  // namespace bale
