/*
 * Describes the unbaler command to the program frame: its texts, its options and the function that
 * does the work. The switch callbacks and takeNames fill one shared ExtractionSwitches, which run
 * hands to runExtraction, so they have to be called before run is. The --list option brings a job
 * of its own and touches none of the switches.
 */
#include <iostream>
#include <memory>

#include "frame/program_main.h"
#include "unbaler/extraction_run.h"
#include "unbaler/listing.h"
#include "unbaler/unbaler_design.h"

namespace {

bale::ProgramEntry unbalerEntry() {
  bale::ProgramEntry entry;
  entry.design = bale::unbalerDesign();
  entry.command = "unbaler";
  entry.version = BALE_VERSION;
  entry.synopsis =
      "Usage: unbaler [OPTION]... [ARCHIVE [NAME]...]\n"
      "  or:  unbaler --list ARCHIVE\n";
  entry.about =
      "Takes a .viv archive apart: every member is written into a file of its\n"
      "name in the archive's folder, or only the members each NAME matches\n"
      "(with * ? [...] as unzip takes them). With no ARCHIVE, an open-file\n"
      "dialog asks for one.\n";
  entry.epilogue =
      "Exit status: 0 done or cancelled, 1 after a failure, a NAME that matched\n"
      "nothing, a file kept or a problem found, 2 for a usage error.\n";
  entry.desktopHelp =
      "with ARCHIVE: report failures in a message box, as on\n"
      "the desktop, when a display is there";
  // Each callback below holds a copy of this pointer. They are called after this function has
  // returned, when a plain local object would be gone.
  auto switches = std::make_shared<bale::ExtractionSwitches>();
  entry.namesOperand = "NAME";
  // A second call would replace the earlier names, not add to them.
  entry.takeNames = [switches](std::vector<std::string> names) {
    switches->names = std::move(names);
  };
  entry.run = [switches](bale::RunPlaces& places, bale::RunReporter& reporter) {
    return bale::runExtraction(places, reporter, *switches);
  };
  // Each switch sets one field and looks at no other, so no callback here settles a combination
  // such as -O with -t.
  entry.options = {
      bale::outputFolderOption('C', "directory", "DIR",
                               "write the members beneath DIR, made when missing,\n"
                               "instead of beside the archive"),
      bale::programSwitch('F', "into-folder",
                          "write the members into a folder named after the\n"
                          "archive (red.viv: red), made when missing",
                          [switches] { switches->ownFolder = true; }),
      bale::programSwitch('k', "keep-old-files",
                          "leave any file already there as it is, and say so",
                          [switches] { switches->keepOld = true; }),
      bale::listOption(),
      bale::programSwitch('O', "to-stdout", "write the members' data to standard output, no file",
                          [switches] { switches->toStdout = &std::cout; }),
      bale::programSwitch('t', "test",
                          "check every member and read its data, writing\n"
                          "nothing; say whether the archive is whole",
                          [switches] { switches->test = true; }),
      bale::programSwitch('v', "verbose", "print each member's name once its file is written",
                          [switches] { switches->verbose = true; }),
  };
  return entry;
}

}  // namespace

// Defined outside the namespace by its qualified name, which compiles only while an included
// header declares it in bale.
bale::ProgramEntry bale::programEntry() {
  return unbalerEntry();
}
