// Unbaler's run: pick an archive, then write every member into a file of its
// name beside it, in directory order. An archive whose members claim more
// bytes together than any archive holds is refused (kInvalidArgument)
// before anything is written.
#pragma once

#include "frame/platform.h"

namespace bale {

Status runExtraction(Platform& platform, const ProgramDesign& design);

}  // namespace bale
