#include "unbaler/extraction_run.h"

#include <filesystem>
#include <system_error>

#include "archive/directory_reader.h"
#include "frame/copy_range.h"
#include "frame/file.h"
#include "frame/replacement_file.h"
#include "unbaler/member_path.h"

namespace bale {

namespace {

// A member name may hold folders; none may lead out of the archive's folder,
// not even through a link that is already there.
Status checkStaysInFolder(const std::string& outputPath, const std::filesystem::path& folder) {
  std::filesystem::path parent = std::filesystem::path(outputPath).parent_path();
  if (parent.empty()) return {};
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(parent, error);
  if (error) return {};  // a missing folder fails when the file is created
  auto [folderEnd, resolvedEnd] =
      std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
  if (folderEnd != folder.end()) return makeFailure(kPathFileAccess, outputPath);
  return {};
}

Status extractMember(Platform& platform, File& archive, std::uint64_t archiveSize,
                     const std::filesystem::path& folder, const DirEntry& entry) {
  Result<std::string> outputPath = memberOutputPath(entry.name);
  if (!outputPath.ok()) return outputPath.failure();
  std::uint64_t end = static_cast<std::uint64_t>(entry.dataOffset) + entry.dataSize;
  if (end > archiveSize) return makeFailure(kPastEndOfFile, entry.name);
  BALE_RETURN_IF_FAILED(checkStaysInFolder(outputPath.value(), folder));

  // The archive itself is never replaced, whatever name leads to it.
  Result<ReplacementFile> output = ReplacementFile::create(outputPath.value(), &archive);
  if (!output.ok()) return output.failure();
  platform.pumpEvents();
  BALE_RETURN_IF_FAILED(copyRange(archive, static_cast<std::uint64_t>(entry.dataOffset),
                                  output->file(), static_cast<std::uint64_t>(entry.dataSize)));
  return output->commit();
}

}  // namespace

Status runExtraction(Platform& platform, const ProgramDesign& design) {
  Result<std::string> chosen = platform.pickFile(design.flagWord);
  if (!chosen.ok()) return chosen.failure();
  if (chosen.value().empty()) return {};

  Result<File> archive = File::openForReading(chosen.value());
  if (!archive.ok()) return archive.failure();
  Result<DirectoryReader> directory = DirectoryReader::check(archive.value(), chosen.value());
  if (!directory.ok()) return directory.failure();
  Result<std::uint64_t> archiveSize = archive->size();
  if (!archiveSize.ok()) return archiveSize.failure();

  std::error_code error;
  std::filesystem::path folder =
      std::filesystem::canonical(std::filesystem::current_path(error), error);
  if (error) return failureFromErrno(error.value(), ".");

  BALE_RETURN_IF_FAILED(directory->forEachEntry([&](const DirEntry& entry) {
    return extractMember(platform, archive.value(), archiveSize.value(), folder, entry);
  }));
  return archive->close();
}

}  // namespace bale
