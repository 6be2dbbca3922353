/*
 * Maps an errno to a failure number through one switch and keeps the strerror text beside it; a
 * failed lookup goes through the same mapping, then checks the disk to refine ENOENT.
 */
#include "files/linux/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace bale {

namespace {

FailureNumber numberOf(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskFull;
    case EIO:
    case ESTALE:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kOutOfMemory;
    case ENAMETOOLONG:
    case EILSEQ:
      return kBadFileName;
    default:
      // Errors without a case of their own, such as EISDIR or EEXIST, end here.
      return kPathFileAccess;
  }
}

}  // namespace

Failure failureFromErrno(int error, const std::string& subject) {
  return makeFailure(numberOf(error), subject, std::strerror(error));
}

Failure failureOfLookup(int error, int folder, const std::string& name,
                        const std::string& subject) {
  Failure failure = failureFromErrno(error, subject);
  std::size_t last = name.rfind('/');
  // A bare name has no parent to check, and for "/x" the parent would come out as an empty string.
  if (error == ENOENT && last != std::string::npos && last != 0) {
    struct stat info {};
    std::string parent = name.substr(0, last);
    // For "nowhere/deeper/missing.txt" this looks up "nowhere/deeper" from the same folder,
    // following links; only the number changes, the ENOENT text stays.
    if (::fstatat(folder, parent.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode)) {
      failure.number = kPathNotFound;
    }
  }
  return failure;
}

}  // namespace bale
