// A failure is a value: a number from the family in which kFileNotFound (53)
// means a missing file, the program that reports it, what it concerns, and what the host
// said when the host said something. The description goes with the number.
#pragma once

#include <string>

namespace bale {

enum FailureNumber : int {
  kInvalidArgument = 5,
  kOutOfMemory = 7,
  kBadFileName = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kPastEndOfFile = 62,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// Every number a run can end with.
inline constexpr FailureNumber kFailureNumbers[] = {
    kInvalidArgument, kOutOfMemory,  kBadFileName,      kFileNotFound,   kDeviceIoError, kDiskFull,
    kPastEndOfFile,   kTooManyFiles, kPermissionDenied, kPathFileAccess, kPathNotFound,
};

// The description that goes with a number; numbers outside the family give
// a generic text rather than nothing.
std::string describeFailure(int number);

struct Failure {
  int number = 0;
  std::string source;         // the reporting program, filled in by the run frame
  std::string subject;        // the file or member concerned, may be empty
  std::string systemMessage;  // the host's own words, may be empty

  std::string description() const { return describeFailure(number); }
};

Failure makeFailure(int number, std::string subject = {}, std::string systemMessage = {});

// "Error # <number> : <description>" and nothing more.
std::string failureCode(const Failure& failure);

// failureCode, then ": <subject>" and " (<system message>)" where there are
// such, each cut as shownText cuts it, for the failure report.
std::string failureReport(const Failure& failure);

}  // namespace bale
