/*
 * Describes the balesmith program as one ProgramEntry: its design, command name, help texts,
 * options and the function that does the run. Nothing is built while the entry is filled in; the
 * work starts when entry.run is called and passes on to runBuild. The verbose option and entry.run
 * share one BuildSwitches object, so the option has to be handled before the run for it to count.
 */
#include <memory>

#include "balesmith/balesmith_design.h"
#include "balesmith/build_listing.h"
#include "balesmith/build_run.h"
#include "frame/program_main.h"

namespace {

bale::ProgramEntry balesmithEntry() {
  bale::ProgramEntry entry;
  entry.design = bale::balesmithDesign();
  entry.command = "balesmith";
  entry.version = BALE_VERSION;
  entry.synopsis =
      "Usage: balesmith [OPTION]... [PATH]\n"
      "  or:  balesmith --list PATH\n";
  entry.about =
      "Builds car.viv from the catalogue's member files found in one folder:\n"
      "the folder of PATH when it is a file, PATH itself when it is a folder.\n"
      "car.viv is written into that folder. With no PATH, an open-file dialog\n"
      "asks for a file in the folder.\n";
  entry.epilogue =
      "Catalogue files that are there but cannot be read are reported, left\n"
      "out, and the archive is written from the others.\n"
      "\n"
      "Exit status: 0 done, cancelled or nothing found, 1 after a failure or\n"
      "when a catalogue file was left out, 2 for a usage error.\n";
  entry.desktopHelp =
      "with PATH: report failures and unreadable members in\n"
      "message boxes, as on the desktop, when a display is there";
  // Held by shared_ptr because both lambdas outlive this function, and copies of them still reach
  // the same switches.
  auto switches = std::make_shared<bale::BuildSwitches>();
  // The name is captured by value, since the local entry is gone once this function returns.
  entry.run = [name = entry.design.name, switches](bale::RunPlaces& places,
                                                   bale::RunReporter& reporter) {
    return bale::runBuild(places, reporter, name, *switches);
  };
  entry.options = {bale::buildListOption(entry.design.name),
                   bale::programSwitch('v', "verbose", "print each member's name once it is packed",
                                       [switches] { switches->verbose = true; })};
  return entry;
}

}  // namespace

bale::ProgramEntry bale::programEntry() {
  return balesmithEntry();
}
