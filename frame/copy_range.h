// Copies bytes between files without holding a member in memory: in the
// kernel where it can, otherwise through one bounded buffer.
#pragma once

#include <cstdint>

#include "frame/file.h"

namespace bale {

// Copies `length` bytes of `from`, starting at `offset`, to the current
// position of `to`. A source that ends first is failure 62.
Status copyRange(File& from, std::uint64_t offset, File& to, std::uint64_t length);

// The same through the bounded buffer only; the fallback, open to tests.
Status copyRangeByBuffer(File& from, std::uint64_t offset, File& to, std::uint64_t length);

}  // namespace bale
