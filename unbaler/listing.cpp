/*
 * Prints each directory entry's offset, size and name in one pass, while ArchiveCheck holds the
 * entries against the header and each other and checkMember judges each one alone. What they find
 * goes to the reporter and does not end the pass. A failed open, size, kind or directory step
 * returns before a line is printed.
 */
#include "unbaler/listing.h"

#include <cstdio>
#include <iostream>

#include "archive/archive_check.h"
#include "archive/archive_kind.h"
#include "archive/directory_reader.h"
#include "base/terminal_text.h"
#include "files/file.h"
#include "files/folder.h"
#include "files/folder_part.h"
#include "unbaler/member_check.h"

namespace bale {

Status listArchive(const std::string& path, std::ostream& out, RunReporter& reporter) {
  BALE_ASSIGN_OR_RETURN(File archive, File::openForReading(path));
  BALE_ASSIGN_OR_RETURN(std::uint64_t size, archive.size());
  BALE_RETURN_IF_FAILED(checkArchiveKind(archive, size, path));
  BALE_ASSIGN_OR_RETURN(DirectoryReader directory, DirectoryReader::check(archive, path));
  // Warnings go out as they are found: a hostile directory could hold one
  // for each of its millions of entries.
  ArchiveCheck check(directory.header(), directory.directoryEnd(), size,
                     directory.claimedDataSize());
  auto warn = [&] {
    for (const std::string& warning : check.take()) reporter.note("warning: " + warning);
  };
  // The constructor may already have found something in the header; that goes out ahead of the
  // first entry's line.
  warn();
  ArchiveInFolder archiveName{namePart(path)};
  // A folder that cannot be opened is no failure: foldsCase stays false and names compare exactly.
  if (Result<Folder> folder = Folder::openFolderOf(path); folder.ok()) {
    archiveName.foldsCase = folder->foldsLetterCase(archiveName.name, archive);
  }
  // Two 32-bit ints of up to 11 characters each, two spaces and the closing null take 25.
  char numbers[32];
  std::uint64_t number = 0;
  Status listed = directory.forEachEntry([&](const DirEntry& entry) {
    std::snprintf(numbers, sizeof numbers, "%8d %8d ", entry.dataOffset, entry.dataSize);
    out << numbers << terminalSafe(entry.name) << '\n';
    check.add(entry);
    warn();
    ++number;
    if (Result<std::string> judged = checkMember(entry, size, archiveName); !judged.ok()) {
      reporter.note("warning: entry " + std::to_string(number) + ": a run stops here with " +
                    failureReport(judged.failure(), ShownIn::kTerminal));
    }
    // OK even after a warning, so that the entries behind it are listed too.
    return Status();
  });
  // Also after a failure, so that the lines of the entries before it are out.
  out.flush();
  return listed;
}

ProgramOption listOption() {
  return programJob("--list", "-l", "--list needs an archive",
                    [](const std::string& path, RunReporter& reporter) {
                      return listArchive(path, std::cout, reporter);
                    });
}

}  // namespace bale
