// A failure is a value: a number from one fixed family, the program that
// reports it, what it concerns, and what the host said when the host said
// something. The description goes with the number.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>

namespace bale {

// The family. A new number is an enumerator here and its row in
// kFailureTable; a host whose system errors mean it maps them in its own
// error table.
enum class FailureNumber : int {
  kInvalidArgument = 5,
  kOutOfMemory = 7,
  kBadFileName = 52,
  kFileNotFound = 53,  // a missing file
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,  // a file that must not be replaced
  kDiskFull = 61,
  kPastEndOfFile = 62,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
  kInvalidFileFormat = 321,  // a file that is not an archive at all
};
// The numbers are the project's one vocabulary of failures: named bare
// throughout bale, while no plain int passes for one.
using enum FailureNumber;

struct FailureKind {
  FailureNumber number;
  std::string_view description;
};

// Every number a run can end with, and its description, in increasing order.
inline constexpr FailureKind kFailureTable[] = {
    {kInvalidArgument, "Invalid procedure call or argument"},
    {kOutOfMemory, "Out of memory"},
    {kBadFileName, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kDiskFull, "Disk full"},
    {kPastEndOfFile, "Input past end of file"},
    {kTooManyFiles, "Too many files"},
    {kPermissionDenied, "Permission denied"},
    {kPathFileAccess, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kInvalidFileFormat, "Invalid file format"},
};

constexpr int numberValue(FailureNumber number) {
  return static_cast<int>(number);
}

// The row of `number`; null only for a number given no row.
constexpr const FailureKind* failureKind(FailureNumber number) {
  for (const FailureKind& kind : kFailureTable) {
    if (kind.number == number) return &kind;
  }
  return nullptr;
}

// One row per number, found by the order alone.
static_assert(
    [] {
      for (std::size_t i = 1; i < std::size(kFailureTable); ++i) {
        if (numberValue(kFailureTable[i - 1].number) >= numberValue(kFailureTable[i].number)) {
          return false;
        }
      }
      return true;
    }(),
    "kFailureTable lists each number once, in increasing order");

std::string_view describeFailure(FailureNumber number);

// The number alone, as a report shows it.
std::ostream& operator<<(std::ostream& out, FailureNumber number);

struct Failure {
  FailureNumber number{};     // 0 only in what a success answers when asked
  std::string source;         // the reporting program, filled in by the run frame
  std::string subject;        // the file or member concerned, may be empty
  std::string systemMessage;  // the host's own words, may be empty

  std::string_view description() const { return describeFailure(number); }
};

Failure makeFailure(FailureNumber number, std::string subject = {}, std::string systemMessage = {});

// Where a report is shown, which decides how the text from outside in it
// (a name, a path, the host's words) is shown: cut in a box as shownText
// cuts it, also escaped on a terminal line as terminalSafe escapes it.
enum class ShownIn { kBox, kTerminal };

// "Error # <number> : <description>" and nothing more.
std::string failureCode(const Failure& failure);

// failureCode, then ": <subject>" and " (<system message>)" where there are
// such: the one text of a failure's report, in a box or on a line.
std::string failureReport(const Failure& failure, ShownIn where = ShownIn::kBox);

}  // namespace bale
