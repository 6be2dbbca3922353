/*
 * Builds the constant name, file filter and dialog flags the unbaler runs with.
 */
#pragma once

#include "frame/program_design.h"

namespace bale {

inline ProgramDesign unbalerDesign() {
  using namespace dialog_flags;
  // Filter text pairs a label with its pattern: "*.viv" shows "*.viv".
  return ProgramDesign{"Unbaler", "*.viv|*.viv|*.*|*.*",
                       kReadOnly | kHideReadOnly | kPathMustExist | kFileMustExist | kExplorer};
}

}  // namespace bale
