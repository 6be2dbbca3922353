// The contract between the programs and the Qt frame module, which is
// loaded only when a dialog or box is to be shown.
#pragma once

#include <string>

#include "frame/platform.h"

namespace bale {

// Creates the desktop platform.
using CreateQtPlatform = Platform* (*)(const ProgramDesign* design);

inline constexpr char kQtFrameModuleFile[] = "baletools-qtframe.so";
inline constexpr char kQtFrameEntry[] = "baleCreateQtPlatform";

}  // namespace bale
