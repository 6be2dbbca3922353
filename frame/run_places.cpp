#include "frame/run_places.h"

#include "files/folder_part.h"

namespace bale {

Result<OutputFolder> OutputFolder::given(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  OutputFolder outputs;
  outputs.path_ = path;
  // A folder there already is held whole: a root or a drive has no parent.
  if (Result<Folder> there = Folder::open(path); there.ok()) {
    outputs.parent_.emplace(std::move(there.value()));
    return outputs;
  }
  // "out/" names the folder out, which is made later.
  std::string named = path;
  while (named.size() > 1 && kFolderSeparators.find(named.back()) != std::string_view::npos) {
    named.pop_back();
  }
  BALE_ASSIGN_OR_RETURN(Folder parent, Folder::openFolderOf(named));
  outputs.parent_.emplace(std::move(parent));
  outputs.name_ = namePart(named);
  return outputs;
}

Result<const Folder*> OutputFolder::open(const Folder& source) {
  if (!parent_) return &source;
  if (name_.empty()) return &*parent_;
  if (!opened_) {
    BALE_ASSIGN_OR_RETURN(Folder made, parent_->makeFolder(name_, path_, /*followLinks=*/true));
    opened_.emplace(std::move(made));
  }
  return &*opened_;
}

}  // namespace bale
