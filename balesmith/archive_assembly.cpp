#include "balesmith/archive_assembly.h"

#include "archive/archive_plan.h"
#include "balesmith/catalogue.h"
#include "frame/copy_range.h"
#include "frame/file.h"
#include "frame/replacement_file.h"

namespace bale {

namespace {

Status appendMember(Platform& platform, const Folder& folder, const FoundMember& member,
                    File& archive) {
  std::string name(catalogue()[member.catalogueIndex - 1]);
  Result<File> source = folder.openFile(name, member.path);
  if (!source.ok()) return source.failure();
  platform.pumpEvents();
  BALE_RETURN_IF_FAILED(copyRange(source.value(), 0, archive, member.size));
  return source->close();
}

}  // namespace

Status assembleArchive(Platform& platform, const Folder& folder,
                       const std::vector<FoundMember>& found) {
  std::vector<PlannedMember> planned;
  for (const FoundMember& member : found) {
    planned.push_back({std::string(catalogue()[member.catalogueIndex - 1]), member.size});
  }
  Result<ArchiveDirectory> layout = planArchive(planned);
  if (!layout.ok()) {
    Failure failure = layout.failure();
    failure.subject = kArchiveName;
    return failure;
  }
  Result<std::string> front = encodeFront(layout.value());
  if (!front.ok()) return front.failure();

  // It replaces a file the user made: synced before it takes the name.
  Result<ReplacementFile> archive =
      ReplacementFile::create(folder, kArchiveName, kArchiveName, {.durable = true});
  if (!archive.ok()) return archive.failure();
  BALE_RETURN_IF_FAILED(archive->file().writeAll(
      {reinterpret_cast<const std::uint8_t*>(front.value().data()), front.value().size()}));
  for (const FoundMember& member : found) {
    BALE_RETURN_IF_FAILED(appendMember(platform, folder, member, archive->file()));
  }
  return archive->commit();
}

}  // namespace bale
