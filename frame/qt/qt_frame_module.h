// The contract between the programs and the Qt frame module, which is
// loaded only when a dialog or box is to be shown.
#pragma once

#include <string>

#include "frame/desktop.h"
#include "frame/program_design.h"

namespace bale {

// Creates the desktop.
using CreateQtDesktop = Desktop* (*)(const ProgramDesign* design);

inline constexpr char kQtFrameModuleFile[] = "baletools-qtframe.so";
inline constexpr char kQtFrameEntry[] = "baleCreateQtDesktop";

}  // namespace bale
