// The fixed table of member names that balesmith looks for, in the order
// the archive receives them.
#pragma once

#include <array>
#include <string_view>

namespace bale {

inline constexpr int kCatalogueSize = 34;

// Slot k of the catalogue (1 to 34) is catalogue()[k - 1].
const std::array<std::string_view, kCatalogueSize>& catalogue();

}  // namespace bale
