#include "frame/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <random>

namespace bale {

namespace {

// One stat tells whether the name may be replaced, and whether it is the
// file that must survive the run.
Status checkReplaceable(const std::string& path, const File* keep) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return failureFromErrno(errno, path);
  }
  if (!S_ISREG(info.st_mode)) return makeFailure(kPathFileAccess, path);
  if (keep && keep->isSameFileAs(info)) return makeFailure(kPathFileAccess, path);
  // A file the user may not write stays as it is, as if opened for writing.
  if (::access(path.c_str(), W_OK) != 0) return failureFromErrno(errno, path);
  return {};
}

// A short fixed stem, so that a long member name cannot make the temporary
// name too long; created with the mode a plain creat() gives.
Result<int> createTemporary(const std::string& folder, std::string& temporaryPath,
                            const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = random();
    temporaryPath = folder + ".bale-";
    for (int i = 0; i < 8; ++i, bits >>= 6) temporaryPath += kLetters[bits % 62];
    int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return failureFromErrno(errno, path);
  }
  return makeFailure(kPathFileAccess, path);
}

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const std::string& path, const File* keep) {
  if (path.empty()) return makeFailure(kBadFileName, path);
  BALE_RETURN_IF_FAILED(checkReplaceable(path, keep));
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) folder += '/';
  std::string temporaryPath;
  Result<int> fd = createTemporary(folder, temporaryPath, path);
  if (!fd.ok()) return fd.failure();
  return ReplacementFile(File(fd.value(), path), path, temporaryPath);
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
  if (temporaryPath_.empty()) return;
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
