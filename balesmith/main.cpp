#include <memory>

#include "balesmith/balesmith_design.h"
#include "balesmith/build_run.h"
#include "frame/program_main.h"

namespace {

constexpr char kUsage[] =
    "Usage: balesmith [--desktop] [--verbose] [PATH]\n"
    "Builds car.viv from the catalogue's member files found in one folder:\n"
    "the folder of PATH when it is a file, PATH itself when it is a folder.\n"
    "car.viv is written into that folder. With no PATH, an open-file dialog\n"
    "asks for a file in the folder.\n"
    "\n"
    "Options:\n"
    "      --desktop  with PATH: report failures and unreadable members in\n"
    "                 message boxes, as on the desktop, when a display is there\n"
    "  -v, --verbose  print each member's name once it is packed\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "Catalogue files that are there but cannot be read are reported, left\n"
    "out, and the archive is written from the others.\n"
    "\n"
    "Exit status: 0 done, cancelled or nothing found, 1 after a failure or\n"
    "when a catalogue file was left out, 2 for a usage error.\n";

bale::ProgramEntry balesmithEntry() {
  bale::ProgramEntry entry;
  entry.design = bale::balesmithDesign();
  entry.command = "balesmith";
  entry.version = BALE_VERSION;
  entry.usage = kUsage;
  auto switches = std::make_shared<bale::BuildSwitches>();
  entry.run = [name = entry.design.name, switches](bale::SourcePick& source,
                                                   bale::RunReporter& reporter) {
    return bale::runBuild(source, reporter, name, *switches);
  };
  entry.options = {
      bale::programSwitch("--verbose", "-v", [switches] { switches->verbose = true; })};
  return entry;
}

}  // namespace

bale::ProgramEntry bale::programEntry() {
  return balesmithEntry();
}
