// Entry of the Qt frame module, looked up by name after dlopen.
#include "frame/qt/qt_frame_module.h"
#include "frame/qt/qt_desktop.h"

extern "C" __attribute__((visibility("default"))) bale::Desktop* baleCreateQtDesktop(
    const bale::ProgramDesign* design) {
  return new bale::QtDesktop(*design);
}

// Checks at compile time that the entry matches the contract.
[[maybe_unused]] static const bale::CreateQtDesktop kEntryMatchesContract = &baleCreateQtDesktop;
