// Balesmith's run on the file or folder picked: look for the catalogue in its
// folder, and write "car.viv" there from the members found.
#pragma once

#include "frame/program_main.h"

namespace bale {

// What the run's switches turned on.
struct BuildSwitches {
  bool verbose = false;  // each member's name as output, once it is packed
};

// Partial when a catalogue file was there but could not be read: the
// archive is written from the others and a last line says how many.
// Probe boxes are titled `source`. car.viv goes into the output folder.
Result<Completion> runBuild(RunPlaces& places, RunReporter& reporter, const std::string& source,
                            const BuildSwitches& switches = {});

// The run with car.viv beside its members.
Result<Completion> runBuild(SourcePick& pick, RunReporter& reporter, const std::string& source,
                            const BuildSwitches& switches = {});

}  // namespace bale
