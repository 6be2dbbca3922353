/*
 * Runs a table of file beginnings through checkArchiveKind, each with its real length, and expects
 * either success or one exact failure report.
 */
#include "archive/archive_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_source.h"
#include "testing/test_archive.h"

namespace bale {
namespace {

// The total-size field: one ignored byte, then 24 bits big-endian.
std::string withTotal(std::string front, std::uint32_t total) {
  // A total of 8 becomes the bytes 0, 0, 0, 8.
  front += std::string{'\0', static_cast<char>(total >> 16), static_cast<char>(total >> 8),
                       static_cast<char>(total)};
  return front;
}

TEST(ArchiveKind, TheMagicOrATrueTotalMakesAnArchive) {
  const std::string archive = testing::archiveBytes({{"carp.txt", "p"}});
  std::string otherMagic = archive;
  // The replacement is as long as the magic, so the total still equals the length.
  otherMagic.replace(0, 4, "BIG4");
  // 16 bytes that claim 99, so only the magic can get them accepted.
  std::string wrongTotal = withTotal("BIGF", 99) + std::string(8, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    bool archive;
  };
  // The refused cases miss on both counts: "BIG4" with a total of 10 is 9 bytes long, and the tar
  // file's bytes 5 to 7, "txt", read as 7,633,012 against a length of 513.
  const Case cases[] = {
      {"an archive", archive, true},
      {"the magic and a wrong total", wrongTotal, true},
      {"the magic alone, cut short", "BIGF", true},
      {"another magic, its total its length", otherMagic, true},
      {"another magic, eight bytes that say so", withTotal("XXXX", 8), true},
      {"another magic, total one short", withTotal("BIG4", 10) + "x", false},
      {"a program",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                   16),
       false},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
      {"a tar file", "carp.txt" + std::string(500, '\0') + "ustar", false},
      {"the magic in another letter case", withTotal("bigf", 1), false},
      {"three bytes of the magic", "BIG", false},
      {"an empty file", "", false},
  };
  for (const Case& c : cases) {
    // Pieces of one byte make the check gather its eight bytes over several reads; the answer must
    // not depend on that.
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
      MemorySource source(c.bytes, piece);
      Status kind = checkArchiveKind(source, c.bytes.size(), "x.viv");
      EXPECT_EQ(kind.ok(), c.archive) << c.what << ", read " << piece << " at a time";
      if (!kind.ok()) {
        EXPECT_EQ(failureReport(kind.failure()),
                  "Error # 321 : Invalid file format: x.viv (not a BIGF archive)")
            << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace bale
