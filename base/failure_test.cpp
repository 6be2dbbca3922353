/*
 * Pins the exact text of failure reports. The first test holds a literal code for each number and
 * checks it against kFailureTable in both directions; the second builds failures with and without
 * a subject and system message and compares the box and terminal forms of failureReport.
 */
#include "base/failure.h"

#include <gtest/gtest.h>

#include "base/terminal_text.h"

namespace bale {
namespace {

// Users and scripts know the family by these words; none may drift.
TEST(Failure, EachNumberKeepsItsWords) {
  struct Case {
    FailureNumber number;
    const char* code;
  };
  const Case cases[] = {
      {kInvalidArgument, "Error # 5 : Invalid procedure call or argument"},
      {kOutOfMemory, "Error # 7 : Out of memory"},
      {kBadFileName, "Error # 52 : Bad file name or number"},
      {kFileNotFound, "Error # 53 : File not found"},
      {kDeviceIoError, "Error # 57 : Device I/O error"},
      {kFileAlreadyExists, "Error # 58 : File already exists"},
      {kDiskFull, "Error # 61 : Disk full"},
      {kPastEndOfFile, "Error # 62 : Input past end of file"},
      {kTooManyFiles, "Error # 67 : Too many files"},
      {kPermissionDenied, "Error # 70 : Permission denied"},
      {kPathFileAccess, "Error # 75 : Path/File access error"},
      {kPathNotFound, "Error # 76 : Path not found"},
      {kInvalidFileFormat, "Error # 321 : Invalid file format"},
  };
  // Only the number is given, so subject and system message stay empty.
  for (const Case& c : cases) EXPECT_EQ(failureCode(makeFailure(c.number)), c.code);
  // A number added to the family has its words written here as well.
  for (const FailureKind& kind : kFailureTable) {
    // The loop above goes from the cases to the family, this one from the table to the cases. A
    // new row in kFailureTable without a case here passes the first loop but leaves pinned false.
    bool pinned = false;
    for (const Case& c : cases) pinned = pinned || c.number == kind.number;
    EXPECT_TRUE(pinned) << kind.number;
  }
}

TEST(FailureReport, ShowsWhatCameFromOutsideAsWhereItGoes) {
  // All ASCII, so the cut falls exactly at kLongestShown with no character to step back over:
  // limit + "b" is 4097 bytes, loses its "b" and gains the mark.
  const std::string limit(kLongestShown, 'a');
  const std::string cut = limit + std::string(kCutMark);
  struct Case {
    const char* what;
    Failure failure;
    std::string inBox;
    std::string onTerminal;
  };
  // The two forms differ only in the line break row: the box keeps the newline, the terminal shows
  // a backslash and an n. In the last row subject and system message are each cut on their own, so
  // the mark appears twice.
  const Case cases[] = {
      {"number alone", makeFailure(kDiskFull), "Error # 61 : Disk full", "Error # 61 : Disk full"},
      {"subject and the host's words", makeFailure(kDeviceIoError, "car.fce", "Input/output error"),
       "Error # 57 : Device I/O error: car.fce (Input/output error)",
       "Error # 57 : Device I/O error: car.fce (Input/output error)"},
      {"the host's words alone", makeFailure(kPathFileAccess, {}, "dialog failed"),
       "Error # 75 : Path/File access error (dialog failed)",
       "Error # 75 : Path/File access error (dialog failed)"},
      {"a line break in a name", makeFailure(kBadFileName, "../a\nb"),
       "Error # 52 : Bad file name or number: ../a\nb",
       "Error # 52 : Bad file name or number: ../a\\nb"},
      {"a name and words too long to show", makeFailure(kBadFileName, limit + "b", limit + "c"),
       "Error # 52 : Bad file name or number: " + cut + " (" + cut + ")",
       "Error # 52 : Bad file name or number: " + cut + " (" + cut + ")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureReport(c.failure, ShownIn::kBox), c.inBox) << c.what;
    EXPECT_EQ(failureReport(c.failure, ShownIn::kTerminal), c.onTerminal) << c.what;
  }
}

}  // namespace
}  // namespace bale
