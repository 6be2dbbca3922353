// Unbaler's run on the archive picked: every member written into a file of
// its name in the output folder (beside the archive unless an option named
// another), in directory order. An archive whose members claim more bytes
// together than any archive holds is refused (kInvalidArgument) before
// anything is written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "frame/program_main.h"
#include "frame/run_places.h"
#include "frame/run_reporter.h"
#include "frame/source_pick.h"

namespace bale {

// What the run's switches turned on.
struct ExtractionSwitches {
  bool verbose = false;              // each member's name as output, once it is written
  bool keepOld = false;              // a name that holds anything already is left as it is
  bool test = false;                 // every check, every member read, nothing written
  bool ownFolder = false;            // the members go into a folder named after the archive
  std::ostream* toStdout = nullptr;  // the members' data go there, not to files
  std::vector<std::string> names;    // only the members these match (member_pattern.h)
};

// Partial, after a line for each, when a name matched no member, a member
// was kept, or a test found a problem; a test ends on a line that the
// archive is whole otherwise.
Result<Completion> runExtraction(const SourcePick& pick, OutputFolder& outputs,
                                 RunReporter& reporter, const ExtractionSwitches& switches);

inline Result<Completion> runExtraction(RunPlaces& places, RunReporter& reporter,
                                        const ExtractionSwitches& switches) {
  return runExtraction(places.source, places.outputs, reporter, switches);
}

// The plain run, beside the archive.
Status runExtraction(const SourcePick& pick, RunReporter& reporter);

// The folder that ownFolder makes beside the archive `archiveName`: the
// name less its extension ("red.viv" to "red"), or with ".d" added where
// there is nothing before the extension to keep (".viv", "red").
std::string ownFolderName(const std::string& archiveName);

}  // namespace bale
