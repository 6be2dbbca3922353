#pragma once

#include <memory>
#include <string>

#include "frame/desktop.h"
#include "frame/program_design.h"

namespace bale {

// Loads the Qt frame from beside the executable, from the module folder of
// an install wherever its prefix now is, or from where it was installed. Answers null, with the
// reason, when there is no display to show a dialog on or the module cannot be loaded; the toolkit
// is never started then.
std::unique_ptr<Desktop> loadQtDesktop(const ProgramDesign& design, std::string* whyNot);

}  // namespace bale
