// Balesmith's run: pick a file, look for the catalogue in its folder, and
// write "car.viv" there from the members found.
#pragma once

#include "frame/platform.h"

namespace bale {

Status runBuild(Platform& platform, const ProgramDesign& design);

}  // namespace bale
