#include <memory>

#include "frame/program_main.h"
#include "unbaler/extraction_run.h"
#include "unbaler/listing.h"
#include "unbaler/unbaler_design.h"

namespace {

constexpr char kUsage[] =
    "Usage: unbaler [--desktop] [--verbose] [ARCHIVE]\n"
    "  or:  unbaler --list ARCHIVE\n"
    "Takes a .viv archive apart: every member is written into a file of its\n"
    "name in the archive's folder. With no ARCHIVE, an open-file dialog asks\n"
    "for one.\n"
    "\n"
    "Options:\n"
    "  -l, --list     print each member's data offset, data size and name\n"
    "  -v, --verbose  print each member's name once its file is written\n"
    "      --desktop  with ARCHIVE: report failures in a message box, as on\n"
    "                 the desktop, when a display is there\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 done or cancelled, 1 after a failure, 2 for a usage error.\n";

bale::ProgramEntry unbalerEntry() {
  bale::ProgramEntry entry;
  entry.design = bale::unbalerDesign();
  entry.command = "unbaler";
  entry.version = BALE_VERSION;
  entry.usage = kUsage;
  auto switches = std::make_shared<bale::ExtractionSwitches>();
  entry.run = [switches](bale::SourcePick& source,
                         bale::RunReporter& reporter) -> bale::Result<bale::Completion> {
    BALE_RETURN_IF_FAILED(bale::runExtraction(source, reporter, *switches));
    return bale::Completion::kWhole;
  };
  entry.options = {bale::listOption(), bale::programSwitch("--verbose", "-v", [switches] {
                     switches->verbose = true;
                   })};
  return entry;
}

}  // namespace

bale::ProgramEntry bale::programEntry() {
  return unbalerEntry();
}
