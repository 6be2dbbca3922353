// Balesmith's run on the file or folder picked: look for the catalogue in its
// folder, and write "car.viv" there from the members found.
#pragma once

#include "frame/program_main.h"

namespace bale {

// Partial when a catalogue file was there but could not be read: the
// archive is written from the others and a last line says how many.
// Probe boxes are titled `source`.
Result<Completion> runBuild(SourcePick& pick, RunReporter& reporter, const std::string& source);

}  // namespace bale
