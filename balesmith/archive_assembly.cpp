#include "balesmith/archive_assembly.h"

#include "archive/archive_plan.h"
#include "base/terminal_text.h"
#include "files/copy_range.h"
#include "files/file.h"
#include "files/replacement_file.h"

namespace bale {

namespace {

// From the file the scan opened and sized; one written to meanwhile may
// have given neither its old bytes nor its new ones. Whoever may not read
// the member may not read the archive.
Status appendMember(RunReporter& reporter, const FoundMember& member, ReplacementFile& archive) {
  if (!member.file) return makeFailure(kFileNotFound, member.path);
  File& source = *member.file;
  reporter.pumpEvents();
  BALE_RETURN_IF_FAILED(copyRange(source, 0, archive.file(), member.size));
  BALE_ASSIGN_OR_RETURN(FileStamp after, source.stamp());
  if (changedBetween(member.stamp, after)) {
    return makeFailure(kPathFileAccess, member.path, "changed while it was read");
  }
  BALE_RETURN_IF_FAILED(archive.readableOnlyByReadersOf(source));
  return source.close();
}

}  // namespace

Status assembleArchive(RunReporter& reporter, const Folder& folder,
                       const std::vector<FoundMember>& found, bool verbose) {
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

  // It replaces a file the user made: synced before it takes the name, and
  // read by nobody who could not read that file.
  BALE_ASSIGN_OR_RETURN(
      ReplacementFile archive,
      ReplacementFile::create(folder, kArchiveName, kArchiveName,
                              {.durable = true, .noWiderThanWhatItReplaces = true}));
  BALE_RETURN_IF_FAILED(
      archive.file().writeAll({reinterpret_cast<const std::uint8_t*>(front.data()), front.size()}));
  for (std::size_t i = 0; i < found.size(); ++i) {
    BALE_RETURN_IF_FAILED(appendMember(reporter, found[i], archive));
    // A catalogue name, safe on any terminal, and the file it came from
    // where that is spelled otherwise.
    if (verbose) {
      const std::string& fileName = found[i].fileName;
      reporter.output(fileName.empty() || fileName == planned[i].name
                          ? planned[i].name
                          : planned[i].name + " from " + terminalSafe(fileName));
    }
  }
  return archive.commit();
}

}  // namespace bale
