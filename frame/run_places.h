// What a run is handed besides its reporter: what it reads, and the folder
// its outputs go to, each held open by the frame. With no option naming
// one, the outputs go beside the source.
#pragma once

#include <optional>
#include <string>

#include "files/folder.h"
#include "frame/source_pick.h"

namespace bale {

class OutputFolder {
 public:
  // The source's own folder.
  OutputFolder() = default;

  // `path` as the user typed it: its parent is opened now, so that a later
  // move of the current directory changes nothing; the folder itself is
  // made there, when missing, only once a run asks for it, so that a run
  // that writes nothing leaves nothing behind.
  static Result<OutputFolder> given(const std::string& path);

  bool isGiven() const { return parent_.has_value(); }

  // The folder, `source` where none was given; made on the first call.
  Result<const Folder*> open(const Folder& source);

 private:
  std::optional<Folder> parent_;
  std::string name_;  // beneath the parent; empty for the parent itself
  std::string path_;  // as typed, for messages
  std::optional<Folder> opened_;
};

struct RunPlaces {
  SourcePick source;
  OutputFolder outputs;

  // The folder outputs go to.
  Result<const Folder*> outputFolder() { return outputs.open(*source.folder); }
};

}  // namespace bale
