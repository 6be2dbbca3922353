#pragma once

#include <string>

namespace bale {

// The chosen path up to and including its last "/", or empty when it has
// none: the folder in which the catalogue is looked for.
std::string folderPrefix(const std::string& chosenPath);

}  // namespace bale
