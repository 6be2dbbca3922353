/*
 * Builds the name table at compile time and hands out one lasting reference.
 */
#include "balesmith/catalogue.h"

#include "balesmith/catalogue_names.h"

namespace bale {

const std::array<std::string_view, kCatalogueSize>& catalogue() {
  static constexpr std::array<std::string_view, kCatalogueSize> kNames = {BALE_CATALOGUE_NAMES};
  return kNames;
}

}  // namespace bale
