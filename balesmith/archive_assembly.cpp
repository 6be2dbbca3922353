#include "balesmith/archive_assembly.h"

#include "archive/archive_plan.h"
#include "files/copy_range.h"
#include "files/file.h"
#include "files/replacement_file.h"

namespace bale {

namespace {

Status appendMember(RunReporter& reporter, const Folder& folder, const FoundMember& member,
                    File& archive) {
  std::string name(catalogue()[member.catalogueIndex - 1]);
  BALE_ASSIGN_OR_RETURN(File source, folder.openFile(name, member.path));
  reporter.pumpEvents();
  BALE_RETURN_IF_FAILED(copyRange(source, 0, archive, member.size));
  return source.close();
}

}  // namespace

Status assembleArchive(RunReporter& reporter, const Folder& folder,
                       const std::vector<FoundMember>& found) {
  std::vector<PlannedMember> planned;
  planned.reserve(found.size());
  for (const FoundMember& member : found) {
    planned.push_back({std::string(catalogue()[member.catalogueIndex - 1]), member.size});
  }
  Result<ArchiveDirectory> layout = planArchive(planned);
  if (!layout.ok()) {
    Failure failure = layout.failure();
    failure.subject = kArchiveName;
    return failure;
  }
  BALE_ASSIGN_OR_RETURN(std::string front, encodeFront(layout.value()));

  // It replaces a file the user made: synced before it takes the name.
  BALE_ASSIGN_OR_RETURN(
      ReplacementFile archive,
      ReplacementFile::create(folder, kArchiveName, kArchiveName, {.durable = true}));
  BALE_RETURN_IF_FAILED(
      archive.file().writeAll({reinterpret_cast<const std::uint8_t*>(front.data()), front.size()}));
  for (const FoundMember& member : found) {
    BALE_RETURN_IF_FAILED(appendMember(reporter, folder, member, archive.file()));
  }
  return archive.commit();
}

}  // namespace bale
