// Where a run's source comes from, settled by the frame before the run
// starts: the desktop's open-file dialog or a path given on the command
// line. The answer's folder is held open and, unless the flag word says
// otherwise, made the current directory. A run finds and writes everything
// through that folder, never through the current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/folder.h"
#include "frame/desktop.h"
#include "frame/program_design.h"

namespace bale {

struct SourcePick {
  std::string path;              // as the dialog or the command line answered it
  std::string name;              // its last component; empty for a folder
  std::optional<Folder> folder;  // none when the user chose nothing

  bool chosen() const { return folder.has_value(); }
};

// The pick of `answer`, a path as a dialog answers it (empty: nothing was
// chosen). A failure to open or to enter the folder is a failure of the run.
Result<SourcePick> holdPicked(const std::string& answer, std::uint32_t flagWord);

// The user's pick in the desktop's dialog, shown with `flagWord`.
Result<SourcePick> pickSource(Desktop& desktop, std::uint32_t flagWord);

// A path given on the command line, as pickGivenPath answers it.
Result<SourcePick> pickSource(const std::string& givenPath, std::uint32_t flagWord);

}  // namespace bale
