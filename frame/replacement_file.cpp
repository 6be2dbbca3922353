#include "frame/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include <filesystem>
#include <vector>

namespace bale {

namespace {

// The mode a plain creat() would give; the umask is read only once, as
// reading it means setting it.
mode_t creationMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

Status checkReplaceable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return {};
    return failureFromErrno(errno, path);
  }
  if (!S_ISREG(info.st_mode))
    return makeFailure(kPathFileAccess, path);
  // A file the user may not write stays as it is, as if opened for writing.
  if (::access(path.c_str(), W_OK) != 0)
    return failureFromErrno(errno, path);
  return {};
}

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const std::string& path) {
  if (path.empty())
    return makeFailure(kBadFileName, path);
  BALE_RETURN_IF_FAILED(checkReplaceable(path));
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A short fixed stem, so that a long member name cannot make the
  // temporary name too long.
  std::string pattern = (folder.empty() ? std::string() : folder.string() + "/") + ".bale-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    return failureFromErrno(errno, path);
  std::string temporaryPath(name.data());
  if (::fchmod(fd, creationMode()) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(temporaryPath.c_str());
    return failureFromErrno(error, path);
  }
  return ReplacementFile(File(fd, path), path, temporaryPath);
}

ReplacementFile::ReplacementFile(File file, std::string path, std::string temporaryPath)
    : file_(std::move(file)), path_(std::move(path)), temporaryPath_(std::move(temporaryPath)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      temporaryPath_(std::move(other.temporaryPath_)) {
  other.temporaryPath_.clear();
}

ReplacementFile::~ReplacementFile() {
  if (temporaryPath_.empty())
    return;
  (void)file_.close();
  ::unlink(temporaryPath_.c_str());
}

Status ReplacementFile::commit() {
  BALE_RETURN_IF_FAILED(file_.close());
  if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) {
      return makeFailure(kPathFileAccess, path_);
    }
    return failureFromErrno(error, path_);
  }
  temporaryPath_.clear();
  return {};
}

}  // namespace bale
