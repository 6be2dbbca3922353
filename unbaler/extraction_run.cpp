#include "unbaler/extraction_run.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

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
#include "unbaler/member_pattern.h"

namespace bale {

namespace {

// Member paths are split into folder and name by folderPart and namePart.
static_assert(kFolderSeparators.find(kOutputSeparator) != std::string_view::npos,
              "member paths and this host's folders must agree on the separator");

// Hands `length` bytes of `from` at `offset` to `take`, through one bounded
// buffer: what -O and -t read, where no file is written.
Status readRange(File& from, std::uint64_t offset, std::uint64_t length, const std::string& subject,
                 const std::function<void(const char*, std::size_t)>& take) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  if (length == 0) return {};
  std::size_t chunk = length < kChunk ? static_cast<std::size_t>(length) : kChunk;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[chunk]);
  if (!buffer) return makeFailure(kOutOfMemory, subject);
  while (length > 0) {
    std::size_t want = length < chunk ? static_cast<std::size_t>(length) : chunk;
    BALE_ASSIGN_OR_RETURN(std::size_t got, from.readAt(offset, {buffer.get(), want}));
    if (got == 0) return makeFailure(kPastEndOfFile, subject);
    take(reinterpret_cast<const char*>(buffer.get()), got);
    offset += got;
    length -= got;
  }
  return {};
}

// Everything the members are written through: the output folder, opened
// when the first member is written, and the last sub-folder a member
// named, kept for the members after it.
class Outputs {
 public:
  Outputs(const SourcePick& pick, OutputFolder& outputs, File& archive,
          const ExtractionSwitches& switches)
      : archiveFolder_(*pick.folder),
        outputs_(outputs),
        archive_(archive),
        copier_(archive),
        switches_(switches),
        archiveName_(archiveInFolder(archiveFolder_, pick.name, archive)) {
    // Elsewhere the archive's name is refused only where the folder turns
    // out to be the archive's own, which only its identity tells.
    besideArchive_ = !outputs.isGiven() && !switches.ownFolder;
  }

  // The member's output path, or the failure a run ends with on it.
  Result<std::string> check(const DirEntry& entry, std::uint64_t archiveSize) const {
    // A folder not yet opened takes what any file system takes.
    return checkMember(entry, archiveSize,
                       besideArchive_ ? archiveName_ : ArchiveInFolder{{}, false, kAnyFolder});
  }

  // Done: written, or kept where keepOld finds the name taken (false).
  Result<bool> extract(RunReporter& reporter, const DirEntry& entry, std::uint64_t archiveSize) {
    BALE_ASSIGN_OR_RETURN(std::string subject, check(entry, archiveSize));
    BALE_ASSIGN_OR_RETURN(const Folder* folder, folderFor(folderPart(subject), subject));
    std::string name = namePart(subject);
    // The name the user picked is kept even when it is only a link to the
    // archive, in any letter case the folder takes it in, where a file
    // system may not tell it by its identity, also through a sub-folder
    // that leads back or an output folder that is the archive's own; any
    // other name of the archive is refused on commit.
    if (archiveName_.isNamedBy(name) && folder->isSameFolderAs(archiveFolder_)) {
      return makeFailure(kPathFileAccess, subject);
    }
    // Not even read: the check on commit is the one that counts.
    if (switches_.keepOld && folder->holdsEntry(name)) return false;

    BALE_ASSIGN_OR_RETURN(ReplacementFile output,
                          ReplacementFile::create(*folder, name, subject, {.keep = &archive_}));
    reporter.pumpEvents();
    BALE_RETURN_IF_FAILED(copier_.copy(static_cast<std::uint64_t>(entry.dataOffset),
                                       static_cast<std::uint64_t>(entry.dataSize), output.file()));
    if (switches_.keepOld) {
      BALE_ASSIGN_OR_RETURN(bool named, output.commitUnlessTaken());
      if (!named) return false;
    } else {
      BALE_RETURN_IF_FAILED(output.commit());
    }
    // As --list shows it.
    if (switches_.verbose) reporter.output(terminalSafe(entry.name));
    return true;
  }

 private:
  Result<const Folder*> root() {
    if (!root_) {
      BALE_ASSIGN_OR_RETURN(const Folder* given, outputs_.open(archiveFolder_));
      root_ = given;
      if (switches_.ownFolder) {
        std::string name = ownFolderName(archiveName_.name);
        BALE_ASSIGN_OR_RETURN(Folder own, given->makeFolder(name, given->path() + name,
                                                            /*followLinks=*/false));
        own_.emplace(std::move(own));
        root_ = &*own_;
      }
    }
    return root_;
  }

  Result<const Folder*> folderFor(const std::string& folderPart, const std::string& subject) {
    BALE_ASSIGN_OR_RETURN(const Folder* root, this->root());
    if (folderPart.empty()) return root;
    if (!sub_ || subPart_ != folderPart) {
      BALE_ASSIGN_OR_RETURN(Folder opened, root->openBeneath(folderPart, subject));
      sub_.emplace(std::move(opened));
      subPart_ = folderPart;
    }
    return &*sub_;
  }

  const Folder& archiveFolder_;
  OutputFolder& outputs_;
  File& archive_;
  RangeCopier copier_;
  const ExtractionSwitches& switches_;
  ArchiveInFolder archiveName_;
  bool besideArchive_ = true;
  const Folder* root_ = nullptr;
  std::optional<Folder> own_;
  std::optional<Folder> sub_;
  std::string subPart_;
};

std::string memberCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " member" : " members");
}

}  // namespace

std::string ownFolderName(const std::string& archiveName) {
  std::size_t dot = archiveName.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return archiveName + ".d";
  return archiveName.substr(0, dot);
}

Result<Completion> runExtraction(const SourcePick& pick, OutputFolder& outputs,
                                 RunReporter& reporter, const ExtractionSwitches& switches) {
  const Folder& folder = *pick.folder;
  // A path that names a folder has no archive to open.
  if (pick.name.empty()) return makeFailure(kPathFileAccess, pick.path);

  BALE_ASSIGN_OR_RETURN(File archive, folder.openFile(pick.name, pick.path));
  BALE_ASSIGN_OR_RETURN(std::uint64_t archiveSize, archive.size());
  BALE_RETURN_IF_FAILED(checkArchiveKind(archive, archiveSize, pick.path));
  BALE_ASSIGN_OR_RETURN(DirectoryReader directory, DirectoryReader::check(archive, pick.path));
  // Entries may share their data, so a small archive could ask for any
  // number of copies; no archive holds more than a value field counts.
  std::optional<Failure> claimsTooMuch;
  if (std::uint64_t claimed = directory.claimedDataSize(); claimed > kMaxFieldValue) {
    claimsTooMuch =
        makeFailure(kInvalidArgument, pick.path + ": its members claim " + std::to_string(claimed) +
                                          " bytes, more than an archive holds (" +
                                          std::to_string(kMaxFieldValue) + ")");
  }
  // A test reads no more than that either, and goes on to judge the names.
  if (claimsTooMuch && !switches.test) return *claimsTooMuch;

  Outputs outputsOfRun(pick, outputs, archive, switches);
  MemberPatterns patterns(switches.names);
  std::uint64_t number = 0;
  std::uint64_t taken = 0;
  std::uint64_t problems = claimsTooMuch ? 1 : 0;
  if (claimsTooMuch) reporter.note(failureReport(*claimsTooMuch, ShownIn::kTerminal));
  std::uint64_t kept = 0;
  Status done = directory.forEachEntry([&](const DirEntry& entry) -> Status {
    ++number;
    if (!patterns.takesAll()) {
      // Matched as the user's own text is, in this host's characters.
      Result<std::string> hostName = hostNameOfMember(entry.name);
      if (!patterns.take(hostName.ok() ? hostName.value() : entry.name)) return Status();
    }
    ++taken;
    if (switches.test) {
      reporter.pumpEvents();
      Result<std::string> judged = outputsOfRun.check(entry, archiveSize);
      Status read = judged.status();
      if (read.ok() && !claimsTooMuch) {
        read = readRange(archive, static_cast<std::uint64_t>(entry.dataOffset),
                         static_cast<std::uint64_t>(entry.dataSize), entry.name,
                         [](const char*, std::size_t) {});
      }
      if (!read.ok()) {
        ++problems;
        reporter.note("entry " + std::to_string(number) + ": " +
                      failureReport(read.failure(), ShownIn::kTerminal));
      } else if (switches.verbose) {
        reporter.output(terminalSafe(entry.name));
      }
      return Status();
    }
    if (switches.toStdout) {
      BALE_RETURN_IF_FAILED(outputsOfRun.check(entry, archiveSize).status());
      reporter.pumpEvents();
      std::ostream& out = *switches.toStdout;
      BALE_RETURN_IF_FAILED(readRange(archive, static_cast<std::uint64_t>(entry.dataOffset),
                                      static_cast<std::uint64_t>(entry.dataSize), entry.name,
                                      [&](const char* bytes, std::size_t length) {
                                        out.write(bytes, static_cast<std::streamsize>(length));
                                      }));
      // Standard output carries the data: the names go to standard error.
      if (switches.verbose) reporter.note(terminalSafe(entry.name));
      return Status();
    }
    BALE_ASSIGN_OR_RETURN(bool written, outputsOfRun.extract(reporter, entry, archiveSize));
    if (!written) {
      ++kept;
      reporter.note(terminalSafe(entry.name) + ": a file of that name is there; left as it is");
    }
    return Status();
  });
  if (switches.toStdout) switches.toStdout->flush();
  BALE_RETURN_IF_FAILED(done);
  for (const std::string& pattern : patterns.unmatched()) {
    reporter.note("no member matches '" + terminalSafe(pattern) + "'");
  }
  bool whole = patterns.unmatched().empty() && kept == 0 && problems == 0;
  if (switches.test && problems == 0) {
    reporter.output(terminalSafe(pick.path) + ": whole, " +
                    (patterns.takesAll()
                         ? memberCount(number)
                         : memberCount(taken) + " tested of " + std::to_string(number)));
  }
  BALE_RETURN_IF_FAILED(archive.close());
  return whole ? Completion::kWhole : Completion::kPartial;
}

Status runExtraction(const SourcePick& pick, RunReporter& reporter) {
  OutputFolder beside;
  return runExtraction(pick, beside, reporter, {}).status();
}

}  // namespace bale
