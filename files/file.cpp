/*
 * Holds the parts of File that need no host-specific code and passes opening and identity lookups
 * on to the host namespace.
 */
#include "files/file.h"

#include "files/host.h"

namespace bale {

File::File(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

File File::adopt(NativeHandle handle, std::string path) {
  return File(handle, std::move(path));
}

Result<File> File::openForReading(const std::string& path) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  return host::openForReading(path);
}

const FileIdentity& File::identity() const {
  if (!identity_) identity_ = host::handleIdentity(handle_.get());
  return *identity_;
}

bool File::isSameFileAs(const std::string& path) const {
  // Unknown identities are all zeros, so without the first test two of them would count as one
  // file.
  return identity().known() && host::pathIdentity(path) == identity();
}

}  // namespace bale
