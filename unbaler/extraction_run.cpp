#include "unbaler/extraction_run.h"

#include <optional>

#include "archive/directory_reader.h"
#include "frame/copy_range.h"
#include "frame/file.h"
#include "frame/folder_part.h"
#include "frame/replacement_file.h"
#include "frame/source_pick.h"
#include "unbaler/member_path.h"

namespace bale {

namespace {

// Everything the members are written through: the archive's folder, and
// the last sub-folder a member named, kept for the members after it.
class Outputs {
 public:
  Outputs(const Folder& root, File& archive, std::string archiveName)
      : root_(root), archive_(archive), copier_(archive), archiveName_(std::move(archiveName)) {}

  Result<const Folder*> folderFor(const std::string& folderPart, const std::string& subject) {
    if (folderPart.empty()) return &root_;
    if (!sub_ || subPart_ != folderPart) {
      Result<Folder> opened = root_.openBeneath(folderPart, subject);
      if (!opened.ok()) return opened.failure();
      sub_.emplace(std::move(opened.value()));
      subPart_ = folderPart;
    }
    return &*sub_;
  }

  Status extract(Platform& platform, const DirEntry& entry, std::uint64_t archiveSize) {
    Result<std::string> outputPath = memberOutputPath(entry.name);
    if (!outputPath.ok()) return outputPath.failure();
    std::uint64_t end = static_cast<std::uint64_t>(entry.dataOffset) + entry.dataSize;
    if (end > archiveSize) return makeFailure(kPastEndOfFile, entry.name);
    const std::string& subject = outputPath.value();
    Result<const Folder*> folder = folderFor(folderPart(subject), subject);
    if (!folder.ok()) return folder.failure();
    std::string name = namePart(subject);
    // The name the user picked is kept even when it is only a link to the
    // archive; any other name of the archive is refused on commit.
    if (name == archiveName_ && folder.value()->isSameFolderAs(root_)) {
      return makeFailure(kPathFileAccess, subject);
    }

    Result<ReplacementFile> output =
        ReplacementFile::create(*folder.value(), name, subject, {.keep = &archive_});
    if (!output.ok()) return output.failure();
    platform.pumpEvents();
    BALE_RETURN_IF_FAILED(copier_.copy(static_cast<std::uint64_t>(entry.dataOffset),
                                       static_cast<std::uint64_t>(entry.dataSize), output->file()));
    return output->commit();
  }

 private:
  const Folder& root_;
  File& archive_;
  RangeCopier copier_;
  std::string archiveName_;
  std::optional<Folder> sub_;
  std::string subPart_;
};

}  // namespace

Status runExtraction(Platform& platform, const ProgramDesign& design) {
  Result<SourcePick> pick = pickSource(platform, design.flagWord);
  if (!pick.ok()) return pick.failure();
  if (!pick->chosen()) return {};
  const Folder& folder = *pick->folder;
  // A path that names a folder has no archive to open.
  if (pick->name.empty()) return makeFailure(kPathFileAccess, pick->path);

  Result<File> archive = folder.openFile(pick->name, pick->path);
  if (!archive.ok()) return archive.failure();
  Result<DirectoryReader> directory = DirectoryReader::check(archive.value(), pick->path);
  if (!directory.ok()) return directory.failure();
  Result<std::uint64_t> archiveSize = archive->size();
  if (!archiveSize.ok()) return archiveSize.failure();

  Outputs outputs(folder, archive.value(), pick->name);
  BALE_RETURN_IF_FAILED(directory->forEachEntry([&](const DirEntry& entry) {
    return outputs.extract(platform, entry, archiveSize.value());
  }));
  return archive->close();
}

}  // namespace bale
