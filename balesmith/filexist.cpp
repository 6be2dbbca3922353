#include "balesmith/filexist.h"

#include "frame/file.h"

namespace bale {

std::string probeMessage(const Failure& failure) {
  return failureCode(failure);
}

bool filexist(Platform& platform, const std::string& varf, const std::string& source) {
  Result<File> file = File::openForReading(varf);
  Status status = file.ok() ? file->close() : file.status();
  if (status.ok()) return true;
  if (status.failure().number != kFileNotFound) {
    platform.errorBox(probeMessage(status.failure()), source, varf);
  }
  return false;
}

}  // namespace bale
