#pragma once

#include "frame/platform.h"

namespace bale {

inline ProgramDesign balesmithDesign() {
  using namespace dialog_flags;
  return ProgramDesign{
      "Balesmith", "*.*|*.*",
      kReadOnly | kHideReadOnly | kPathMustExist | kFileMustExist | kExplorer | kLongNames};
}

}  // namespace bale
