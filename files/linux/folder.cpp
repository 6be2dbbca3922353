#include "files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include <optional>

#include "base/letter_case.h"
#include "files/folder_part.h"
#include "files/linux/beneath_walk.h"
#include "files/linux/descriptors.h"
#include "files/linux/folder_host_part.h"
#include "files/linux/owner_rights.h"
#include "files/linux/system_error.h"

namespace bale {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// What a failed lookup of a folder below ours means to the user.
Failure failureBeneath(int error, const std::string& subject) {
  switch (error) {
    case EXDEV:  // leads out of the folder
    case ELOOP:  // a link where none may be
      return makeFailure(kPathFileAccess, subject);
    case ENOENT:
    case ENOTDIR:
      return makeFailure(kPathNotFound, subject);
    default:
      return failureFromErrno(error, subject);
  }
}

// Whether the folder lists both names, byte for byte; no when it cannot be
// read, so that it is taken to fold case.
bool listsBoth(int folder, const std::string& one, const std::string& other) {
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries) {
    if (listing >= 0) ::close(listing);
    return false;
  }
  bool seenOne = false;
  bool seenOther = false;
  while (dirent* entry = ::readdir(entries)) {
    seenOne = seenOne || one == entry->d_name;
    seenOther = seenOther || other == entry->d_name;
  }
  ::closedir(entries);
  return seenOne && seenOther;
}

}  // namespace

Result<Folder> Folder::open(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd = ::open(name, kFolderFlags);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return makeFailure(kPathNotFound, path);
    return failureFromErrno(error, path);
  }
  return Folder::adopt(fd, withSeparator(path));
}

Status Folder::enter() const {
  if (::fchdir(descriptorOf(handle_.get())) != 0)
    return failureFromErrno(errno, path_.empty() ? "." : path_);
  return {};
}

Result<Folder> Folder::openBeneath(const std::string& relative, const std::string& subject) const {
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0; attempt < 16; ++attempt) {
    long fd =
        ::syscall(SYS_openat2, descriptorOf(handle_.get()), relative.c_str(), &how, sizeof how);
    if (fd >= 0) return Folder::adopt(fd, withSeparator(path_ + relative));
    // The kernel retries nothing when a rename races the lookup; we do.
    if (errno == EAGAIN || errno == EINTR) continue;
    if (errno == ENOSYS || errno == EPERM) return openBeneathByWalk(*this, relative, subject);
    return failureBeneath(errno, subject);
  }
  return makeFailure(kPathFileAccess, subject);
}

Result<Folder> openBeneathByWalk(const Folder& folder, const std::string& relative,
                                 const std::string& subject) {
  int current = ::dup(descriptorOf(folder.handle()));
  if (current < 0) return failureFromErrno(errno, subject);
  Folder walked = Folder::adopt(current, folder.path());
  std::optional<std::vector<std::string>> components = componentsBeneath(relative);
  if (!components) return makeFailure(kPathFileAccess, subject);
  for (const std::string& component : *components) {
    int here = descriptorOf(walked.handle());
    int next = ::openat(here, component.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) {
      int error = errno;
      struct stat info {};
      bool isLink = ::fstatat(here, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(info.st_mode);
      return failureBeneath(isLink ? ELOOP : error, subject);
    }
    walked = Folder::adopt(next, walked.path() + component + "/");
  }
  return walked;
}

std::shared_ptr<FolderHostPart>& hostPartOf(const Folder& folder) {
  return folder.hostPart_;
}

FolderHostPart& hostPart(const Folder& folder) {
  std::shared_ptr<FolderHostPart>& part = hostPartOf(folder);
  if (!part) part = std::make_shared<FolderHostPart>();
  return *part;
}

Status Folder::readAsItsOwner() {
  struct stat info {};
  if (::fstat(descriptorOf(handle_.get()), &info) != 0) return failureFromErrno(errno, path_);
  std::optional<OwnerRights> rights = OwnerRights::of(info.st_uid);
  if (rights) hostPart(*this).owner = std::make_shared<const OwnerRights>(std::move(*rights));
  return {};
}

namespace {

// `name` opened with the rights of `owner` where there is one.
Result<File> openAsOwner(const OwnerRights* owner, int folder, const std::string& name,
                         const std::string& subject) {
  if (!owner) return openForReadingIn(folder, name, subject);
  AsOwner as(*owner);
  Result<File> file = openForReadingIn(folder, name, subject);
  bool judged = as.taken();
  as.giveBack();
  if (!file.ok() || judged) return file;
  struct stat reached {};
  if (::fstat(descriptorOf(file->handle()), &reached) != 0) return failureFromErrno(errno, subject);
  if (!ownerMayRead(*owner, folder, name, reached)) return makeFailure(kPermissionDenied, subject);
  return file;
}

}  // namespace

// Others than the runner may write a folder: whoever placed a link in the
// way decides, with their own rights, where it may lead.
Result<File> Folder::openFile(const std::string& name, const std::string& subject) const {
  int folder = descriptorOf(handle_.get());
  const OwnerRights* rights = hostPart_ ? hostPart_->owner.get() : nullptr;
  // A name swapped between the open and the look at its links is opened again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    BALE_ASSIGN_OR_RETURN(File file, openAsOwner(rights, folder, name, subject));
    switch (judgeLinks(folder, name, file.identity())) {
      case LinksFollowed::kAsPlaced:
        return file;
      case LinksFollowed::kRefused:
        return makeFailure(kPermissionDenied, subject);
      case LinksFollowed::kMoved:
        break;
    }
  }
  return makeFailure(kPermissionDenied, subject);
}

bool Folder::holdsEntry(const std::string& name) const {
  struct stat info {};
  return !name.empty() &&
         ::fstatat(descriptorOf(handle_.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Status Folder::forEachName(const std::function<void(const std::string& name)>& visit) const {
  const std::string subject = path_.empty() ? "." : path_;
  int listing = ::openat(descriptorOf(handle_.get()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return failureFromErrno(errno, subject);
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    int error = errno;
    ::close(listing);
    return failureFromErrno(error, subject);
  }
  int error = 0;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(entries);
    if (!entry) {
      error = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(std::string(name));
  }
  ::closedir(entries);
  if (error != 0) return failureFromErrno(error, subject);
  return {};
}

Result<std::uint64_t> Folder::fileSize(const std::string& name, const std::string& subject) const {
  int folder = descriptorOf(handle_.get());
  struct stat info {};
  const OwnerRights* rights = hostPart_ ? hostPart_->owner.get() : nullptr;
  std::optional<AsOwner> owner;
  if (rights) owner.emplace(*rights);
  if (::fstatat(folder, name.c_str(), &info, 0) != 0) {
    int error = errno;
    owner.reset();
    return failureOfLookup(error, folder, name, subject);
  }
  bool judged = !rights || owner->taken();
  owner.reset();
  if (!S_ISREG(info.st_mode)) return makeFailure(kPathFileAccess, subject);
  if (!judged && !ownerMayRead(*rights, folder, name, info)) {
    return makeFailure(kPermissionDenied, subject);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

bool Folder::foldsLetterCase(const std::string& name, const File& file) const {
  std::string other = otherLetterCase(name);
  if (other == name) return false;
  struct stat info {};
  if (::fstatat(descriptorOf(handle_.get()), other.c_str(), &info, 0) != 0) return false;
  if (identityOf(info) == file.identity()) return true;
  // Another file, or the same one under an identity of that spelling's
  // own: a folder that folds case never lists both spellings.
  return !listsBoth(descriptorOf(handle_.get()), name, other);
}

Status syncFolder(const Folder& folder, const std::string& subject) {
  // The handle itself only locates the folder; syncing needs it open.
  int fd = ::openat(descriptorOf(folder.handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder we may write but not read cannot be synced by us; the
    // rename before this is atomic all the same.
    if (errno == EACCES) return {};
    return failureFromErrno(errno, subject);
  }
  int result = ::fsync(fd);
  int error = errno;
  ::close(fd);
  if (result != 0 && error != EINVAL) return failureFromErrno(error, subject);
  return {};
}

}  // namespace bale
