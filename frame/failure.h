// A failure is a value: a number from the family in which 53 means a missing
// file, its description, the program that reports it and what it concerns.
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

struct Failure {
  int number = 0;
  std::string description;
  std::string source;   // the reporting program, filled in by the run frame
  std::string subject;  // the file or member concerned, may be empty
};

// The description that goes with a number; numbers outside the family give a
// generic text rather than nothing.
std::string describeFailure(int number);

Failure makeFailure(int number, std::string subject = {});

// "Error # <number> : <description>" and nothing more.
std::string failureCode(const Failure& failure);

// failureCode followed by the subject, for the failure report.
std::string failureReport(const Failure& failure);

}  // namespace bale
