/*
 * Builds the fixed design value that gives balesmith its name, file filter and dialog flags.
 */
#pragma once

#include "frame/program_design.h"

namespace bale {

inline ProgramDesign balesmithDesign() {
  using namespace dialog_flags;
  return ProgramDesign{
      "Balesmith", "*.*|*.*",
      kReadOnly | kHideReadOnly | kPathMustExist | kFileMustExist | kExplorer | kLongNames};
}

}  // namespace bale
