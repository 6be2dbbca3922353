// A folder held open by a handle. What is looked up, created or renamed
// through it stays in that folder, whatever is renamed or linked around it
// meanwhile: a path is resolved once, when the folder is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "files/file.h"

namespace bale {

// What a host alone keeps of a folder while it holds it; its own type.
struct FolderHostPart;

class Folder {
 public:
  // The folder at `path`, links followed: it is the user's own path. A
  // missing folder on the way is kPathNotFound.
  static Result<Folder> open(const std::string& path);

  // The folder that holds the last component of `path`, resolved as the
  // kernel resolves it, with no lexical shortcut: "link/../x.viv" lies in
  // the folder that "link/.." leads to. No folder part means the current one.
  static Result<Folder> openFolderOf(const std::string& path);

  // Takes an open folder handle over; for the host's own code. `path` names
  // it in messages.
  static Folder adopt(NativeHandle handle, std::string path);

  // How the folder was named when opened, ending in a separator (or empty
  // for the current folder); for messages only.
  const std::string& path() const { return path_; }
  NativeHandle handle() const { return handle_.get(); }

  // Makes this very folder the process's current directory.
  Status enter() const;

  // A folder below this one, each component resolved beneath it: a link
  // that leads out is kPathFileAccess, a missing folder kPathNotFound. `subject` names the failure.
  Result<Folder> openBeneath(const std::string& relative, const std::string& subject) const;

  // From now on, files are opened and sized here as this folder's owner
  // could, where the run is another user: a link the owner placed leads
  // only to what the owner could read themselves, and anything else is
  // kPermissionDenied. For a run that reads a folder on its owner's behalf.
  Status readAsItsOwner();

  // An existing regular file in this folder, for reading; links are followed
  // as for any name the user keeps there.
  Result<File> openFile(const std::string& name, const std::string& subject) const;

  // Whether `name` is there at all, whatever it leads to: a link that leads
  // nowhere is, a name with no entry is not.
  bool holdsEntry(const std::string& name) const;

  // Hands `visit` each name the folder lists but "." and "..", read beneath
  // the handle, in UTF-8 (a Windows name that has none is passed over). A
  // folder that cannot be listed is the failure.
  Status forEachName(const std::function<void(const std::string& name)>& visit) const;

  // The length of the regular file `name`, links followed.
  Result<std::uint64_t> fileSize(const std::string& name, const std::string& subject) const;

  bool isSameFolderAs(const Folder& other) const;

  // Whether this folder takes `name`, which leads to `file` here, under
  // another letter case too, as exFAT, NTFS, vfat and casefolded folders
  // do. Some of them (exFAT through FUSE) give each spelling an identity of
  // its own, so that names in such a folder must be compared as it
  // compares them (upperCased); where it cannot be told, the answer is yes.
  bool foldsLetterCase(const std::string& name, const File& file) const;
  const FileIdentity& identity() const { return identity_; }

 private:
  Folder(NativeHandle handle, std::string path);

  OwnedHandle handle_;
  std::string path_;
  FileIdentity identity_;
  mutable std::shared_ptr<FolderHostPart> hostPart_;  // none until the host keeps something

  // For the host's own code.
  friend std::shared_ptr<FolderHostPart>& hostPartOf(const Folder& folder);
};

}  // namespace bale
