// Balesmith's run: pick a file, look for the catalogue in its folder, and
// write "car.viv" there from the members found.
#pragma once

#include "frame/platform.h"
#include "frame/program_main.h"

namespace bale {

// Partial when a catalogue file was there but could not be read: the
// archive is written from the others and a last line says how many.
Result<Completion> runBuild(Platform& platform, const ProgramDesign& design);

}  // namespace bale
