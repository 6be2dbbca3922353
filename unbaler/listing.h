// unbaler --list: the directory, one line per entry, and warnings where the
// archive breaks the rules that a well-formed one keeps. Writes no file.
#pragma once

#include <ostream>
#include <string>

namespace bale {

// Answers the exit status: 0 when listed, 1 after a failure.
int listArchive(const std::string& path, const std::string& command, std::ostream& out,
                std::ostream& err);

}  // namespace bale
