// The existence probe: a member is present when its file opens for reading.
#pragma once

#include <string>

#include "files/folder.h"
#include "frame/platform.h"

namespace bale {

enum class Presence {
  kPresent,
  kAbsent,      // no entry of that name: silent
  kUnreadable,  // there, but it would not open; shown in a box
};

// Whether `name` in `folder` is a regular file that opens for reading,
// links followed. Any failure but a name with no entry at all (a link to
// nothing included) is shown in an error box titled `source`; `varf` is
// the path the user knows it by.
Presence probeMember(Platform& platform, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source);

// The probe as a yes or no.
inline bool filexist(Platform& platform, const Folder& folder, const std::string& name,
                     const std::string& varf, const std::string& source) {
  return probeMember(platform, folder, name, varf, source) == Presence::kPresent;
}

}  // namespace bale
