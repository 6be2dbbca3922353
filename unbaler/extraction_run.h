// Unbaler's run on the archive picked: every member written into a file of
// its name beside it, in directory order. An archive whose members claim more
// bytes together than any archive holds is refused (kInvalidArgument)
// before anything is written.
#pragma once

#include "frame/run_reporter.h"
#include "frame/source_pick.h"

namespace bale {

// What the run's switches turned on.
struct ExtractionSwitches {
  bool verbose = false;  // each member's name as output, once it is written
};

Status runExtraction(const SourcePick& pick, RunReporter& reporter,
                     const ExtractionSwitches& switches = {});

}  // namespace bale
