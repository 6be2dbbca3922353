// An output that takes its name only when complete. Its bytes go to a file
// that has no name yet, or a temporary one that goes with the process, and
// the finished file takes the name in one step. Dropped without commit, or
// ended by a signal, nothing of it stays and the name keeps whatever it had
// before; a process killed outright may leave a temporary, which nothing
// removes later, as a name proves nothing. How each host does it is told in
// its own folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "files/file.h"
#include "files/folder.h"

namespace bale {

struct ReplacementOptions {
  // Never replaced, under whatever name: the file being read.
  const File* keep = nullptr;
  // Synced before it takes the name, and the folder after, because it
  // replaces a file the user made.
  bool durable = false;
  // Readable by nobody who could not read the file it replaces, even one
  // that hands nothing on.
  bool noWiderThanWhatItReplaces = false;
};

// What a host keeps of a new file (how it was made, where its bytes came
// from); its own type.
struct ReplacementHostPart;

class ReplacementFile {
 public:
  // A new file for `name` in `folder`, which must outlive it. `subject`
  // names failures.
  static Result<ReplacementFile> create(const Folder& folder, const std::string& name,
                                        const std::string& subject,
                                        ReplacementOptions options = {});

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ~ReplacementFile() { discard(); }

  File& file() { return file_; }

  // Nobody who may not read `source`, as it stands now, may read the new
  // file: its bytes came from there.
  Status readableOnlyByReadersOf(const File& source);

  // Gives the file its name. What the name held is judged as itself, a link
  // as a link: a folder or anything but a file or link there is
  // kPathFileAccess, the kept file too, a file the user may not write
  // kPermissionDenied. A replaced file's permission bits (never its
  // set-user-ID, set-group-ID or sticky bits) and access control list, and
  // its owner and group where the run may set them, pass to the new one,
  // but only from a file of the run's or of the folder owner's: another
  // user who may write the folder, and placed the file there, may not
  // read what the new bytes came from, and the new file is the run's, as
  // any new file of its own. A durable file takes them before its sync,
  // and its name after.
  Status commit();

 private:
  ReplacementFile(const Folder& folder, std::string name, File file, std::string temporaryName,
                  int cleanupSlot, ReplacementOptions options);
  // Whether the name holds anything; a file there hands its owner and mode
  // on. The new file is given the access it ends with either way.
  Result<bool> judgeWhatIsReplaced();
  // `judged`: what judgeWhatIsReplaced answered before, if it was asked.
  Status nameUnnamed(std::optional<bool> judged);
  Status renameTemporary();
  Status renameTemporaryOverWhatIsThere();
  void discard();

  const Folder* folder_;
  std::string name_;
  File file_;
  std::string temporaryName_;  // empty while the file has no name
  int cleanupSlot_ = -1;       // where a signal handler finds the name
  ReplacementOptions options_;
  std::shared_ptr<ReplacementHostPart> hostPart_;  // none where the host keeps nothing
  bool done_ = false;
};

inline ReplacementFile::ReplacementFile(const Folder& folder, std::string name, File file,
                                        std::string temporaryName, int cleanupSlot,
                                        ReplacementOptions options)
    : folder_(&folder),
      name_(std::move(name)),
      file_(std::move(file)),
      temporaryName_(std::move(temporaryName)),
      cleanupSlot_(cleanupSlot),
      options_(options) {}

// The moved-from one is done: only the new owner may name or remove the file.
inline ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : folder_(other.folder_),
      name_(std::move(other.name_)),
      file_(std::move(other.file_)),
      temporaryName_(std::move(other.temporaryName_)),
      cleanupSlot_(other.cleanupSlot_),
      options_(other.options_),
      hostPart_(std::move(other.hostPart_)),
      done_(other.done_) {
  other.temporaryName_.clear();
  other.cleanupSlot_ = -1;
  other.done_ = true;
}

}  // namespace bale
