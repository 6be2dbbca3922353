#include "balesmith/catalogue.h"

namespace bale {

const std::array<std::string_view, kCatalogueSize>& catalogue() {
  static constexpr std::array<std::string_view, kCatalogueSize> kNames = {
      "carp.txt",   "carp1.txt",   "carp2.txt",   "carp3.txt",  "fedata.eng", "car.fce",
      "car1.fce",   "car2.fce",    "car3.fce",    "car00.tga",  "car100.tga", "car200.tga",
      "car300.tga", "dash.fce",    "dash00.tga",  "dash.fsh",   "careng.bnk", "careng.ctb",
      "careng.ltb", "ocareng.bnk", "scareng.bnk", "cop.art",    "cop.fce",    "aus.tga",
      "fran.tga",   "germ.tga",    "uk.tga",      "fedata.fre", "fedata.ger", "fedata.bri",
      "fedata.ita", "fedata.spa",  "fedata.swe",  "fedata.jap",
  };
  return kNames;
}

}  // namespace bale
