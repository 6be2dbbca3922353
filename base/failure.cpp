#include "base/failure.h"

#include <utility>

#include "base/terminal_text.h"

namespace bale {

std::string describeFailure(int number) {
  switch (number) {
    case kInvalidArgument:
      return "Invalid procedure call or argument";
    case kOutOfMemory:
      return "Out of memory";
    case kBadFileName:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kPastEndOfFile:
      return "Input past end of file";
    case kTooManyFiles:
      return "Too many files";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccess:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Application-defined or object-defined error";
  }
}

Failure makeFailure(int number, std::string subject, std::string systemMessage) {
  return Failure{number, {}, std::move(subject), std::move(systemMessage)};
}

std::string failureCode(const Failure& failure) {
  return "Error # " + std::to_string(failure.number) + " : " + failure.description();
}

std::string failureReport(const Failure& failure) {
  std::string text = failureCode(failure);
  if (!failure.subject.empty()) text += ": " + shownText(failure.subject);
  if (!failure.systemMessage.empty()) text += " (" + shownText(failure.systemMessage) + ")";
  return text;
}

}  // namespace bale
