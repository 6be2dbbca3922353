#include "unbaler/extraction_run.h"

#include <optional>

#include "archive/archive_kind.h"
#include "archive/directory_reader.h"
#include "archive/value_field.h"
#include "base/terminal_text.h"
#include "files/copy_range.h"
#include "files/file.h"
#include "files/folder_part.h"
#include "files/replacement_file.h"
#include "unbaler/member_check.h"
#include "unbaler/member_path.h"

namespace bale {

namespace {

// Member paths are split into folder and name by folderPart and namePart.
static_assert(kFolderSeparators.find(kOutputSeparator) != std::string_view::npos,
              "member paths and this host's folders must agree on the separator");

// Everything the members are written through: the archive's folder, and
// the last sub-folder a member named, kept for the members after it.
class Outputs {
 public:
  Outputs(const Folder& root, File& archive, std::string archiveName)
      : root_(root), archive_(archive), copier_(archive) {
    archiveName_.foldsCase = root_.foldsLetterCase(archiveName, archive_);
    archiveName_.name = std::move(archiveName);
  }

  Result<const Folder*> folderFor(const std::string& folderPart, const std::string& subject) {
    if (folderPart.empty()) return &root_;
    if (!sub_ || subPart_ != folderPart) {
      BALE_ASSIGN_OR_RETURN(Folder opened, root_.openBeneath(folderPart, subject));
      sub_.emplace(std::move(opened));
      subPart_ = folderPart;
    }
    return &*sub_;
  }

  Status extract(RunReporter& reporter, const DirEntry& entry, std::uint64_t archiveSize) {
    BALE_ASSIGN_OR_RETURN(std::string subject, checkMember(entry, archiveSize, archiveName_));
    BALE_ASSIGN_OR_RETURN(const Folder* folder, folderFor(folderPart(subject), subject));
    std::string name = namePart(subject);
    // The name the user picked is kept even when it is only a link to the
    // archive, in any letter case the folder takes it in, where a file
    // system may not tell it by its identity, also through a sub-folder
    // that leads back; any other name of the archive is refused on commit.
    if (archiveName_.isNamedBy(name) && folder->isSameFolderAs(root_)) {
      return makeFailure(kPathFileAccess, subject);
    }

    BALE_ASSIGN_OR_RETURN(ReplacementFile output,
                          ReplacementFile::create(*folder, name, subject, {.keep = &archive_}));
    reporter.pumpEvents();
    BALE_RETURN_IF_FAILED(copier_.copy(static_cast<std::uint64_t>(entry.dataOffset),
                                       static_cast<std::uint64_t>(entry.dataSize), output.file()));
    BALE_RETURN_IF_FAILED(output.commit());
    // As --list shows it.
    if (verbose) reporter.output(terminalSafe(entry.name));
    return Status();
  }

  bool verbose = false;

 private:
  const Folder& root_;
  File& archive_;
  RangeCopier copier_;
  ArchiveInFolder archiveName_;
  std::optional<Folder> sub_;
  std::string subPart_;
};

}  // namespace

Status runExtraction(const SourcePick& pick, RunReporter& reporter,
                     const ExtractionSwitches& switches) {
  const Folder& folder = *pick.folder;
  // A path that names a folder has no archive to open.
  if (pick.name.empty()) return makeFailure(kPathFileAccess, pick.path);

  BALE_ASSIGN_OR_RETURN(File archive, folder.openFile(pick.name, pick.path));
  BALE_ASSIGN_OR_RETURN(std::uint64_t archiveSize, archive.size());
  BALE_RETURN_IF_FAILED(checkArchiveKind(archive, archiveSize, pick.path));
  BALE_ASSIGN_OR_RETURN(DirectoryReader directory, DirectoryReader::check(archive, pick.path));
  // Entries may share their data, so a small archive could ask for any
  // number of copies; no archive holds more than a value field counts.
  if (std::uint64_t claimed = directory.claimedDataSize(); claimed > kMaxFieldValue) {
    return makeFailure(kInvalidArgument, pick.path + ": its members claim " +
                                             std::to_string(claimed) +
                                             " bytes, more than an archive holds (" +
                                             std::to_string(kMaxFieldValue) + ")");
  }

  Outputs outputs(folder, archive, pick.name);
  outputs.verbose = switches.verbose;
  BALE_RETURN_IF_FAILED(directory.forEachEntry(
      [&](const DirEntry& entry) { return outputs.extract(reporter, entry, archiveSize); }));
  return archive.close();
}

}  // namespace bale
