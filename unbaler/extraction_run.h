// Unbaler's run: pick an archive, then write every member into a file of its
// name beside it, in directory order.
#pragma once

#include "frame/platform.h"

namespace bale {

Status runExtraction(Platform& platform, const ProgramDesign& design);

}  // namespace bale
