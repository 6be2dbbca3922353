#include "unbaler/listing.h"

#include <cstdio>

#include "archive/archive_check.h"
#include "archive/directory_reader.h"
#include "frame/file.h"
#include "frame/terminal_text.h"

namespace bale {

namespace {

Status listInto(const std::string& path, const std::string& command, std::ostream& out,
                std::ostream& err) {
  Result<File> archive = File::openForReading(path);
  if (!archive.ok()) return archive.failure();
  Result<ArchiveDirectory> directory = readDirectory(archive.value(), path);
  if (!directory.ok()) return directory.failure();
  Result<std::uint64_t> size = archive->size();
  if (!size.ok()) return size.failure();
  char numbers[32];
  for (const DirEntry& entry : directory->entries) {
    std::snprintf(numbers, sizeof numbers, "%8d %8d ", entry.dataOffset, entry.dataSize);
    out << numbers << terminalSafe(entry.name) << '\n';
  }
  out.flush();
  for (const std::string& warning : archiveWarnings(directory.value(), size.value())) {
    err << command << ": warning: " << warning << '\n';
  }
  return {};
}

}  // namespace

int listArchive(const std::string& path, const std::string& command, std::ostream& out,
                std::ostream& err) {
  Status status = listInto(path, command, out, err);
  if (status.ok()) return 0;
  err << command << ": " << terminalReport(status.failure()) << '\n';
  return 1;
}

}  // namespace bale
