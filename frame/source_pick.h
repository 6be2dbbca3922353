// The pick of the file a run works on: the platform's answer, then the
// folder of that file held open and, unless the flag word says otherwise,
// made the current directory. A run finds and writes everything through
// that folder, never through the current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/folder.h"
#include "frame/platform.h"

namespace bale {

struct SourcePick {
  std::string path;              // as the platform answered it
  std::string name;              // its last component; empty for a folder
  std::optional<Folder> folder;  // none when the user chose nothing

  bool chosen() const { return folder.has_value(); }
};

// A failure to open or to enter the folder is a failure of the run.
Result<SourcePick> pickSource(Platform& platform, std::uint32_t flagWord);

}  // namespace bale
