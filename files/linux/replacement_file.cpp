#include "files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <mutex>
#include <utility>

#include "base/letter_case.h"
#include "base/short_names.h"
#include "files/copy_range.h"
#include "files/linux/descriptors.h"
#include "files/linux/file_access.h"
#include "files/linux/folder_host_part.h"
#include "files/linux/folder_names.h"
#include "files/linux/naming.h"
#include "files/linux/signal_cleanup.h"
#include "files/linux/system_error.h"
#include "files/temporary_name.h"

namespace bale {

namespace {

std::atomic<Naming> naming{Naming::kLinkByHandle};

void lowerNaming(Naming to) {
  Naming now = naming.load();
  while (now < to && !naming.compare_exchange_weak(now, to)) {
  }
}

// Errors of O_TMPFILE that mean only "not here".
bool unnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Links the unnamed file `fd` as `name`; answers the errno, 0 when done.
// Errors that mean the kernel refuses this way move the process to the next.
int linkUnnamed(int fd, int folder, const char* name) {
  if (naming.load() == Naming::kLinkByHandle) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    lowerNaming(Naming::kLinkThroughProc);
  }
  if (naming.load() == Naming::kLinkThroughProc) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    lowerNaming(Naming::kTemporaryName);
  }
  return EOPNOTSUPP;
}

// A new named temporary file in `folder`, guarded against signals. Others
// may open it by its name while it is written: it is its owner's alone
// until it takes the name of the output, with the mode it ends with.
Result<int> createTemporary(int folder, std::string& name, int& slot, const std::string& subject) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName();
    SignalHold hold;
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      slot = armSignalCleanup(folder, name.c_str());
      return fd;
    }
    if (errno != EEXIST) return failureFromErrno(errno, subject);
  }
  return makeFailure(kPathFileAccess, subject);
}

// Whether `name` is the DOS short name that ntfs-3g keeps for `file`,
// which is asked once for the file being read.
bool isShortNameOf(const File& file, const std::string& name) {
  static std::mutex guard;
  static std::optional<FileIdentity> asked;
  static std::string shortName;
  std::lock_guard<std::mutex> lock(guard);
  if (asked != file.identity()) {
    asked = file.identity();
    char value[64];
    ssize_t length =
        ::fgetxattr(descriptorOf(file.handle()), "system.ntfs_dos_name", value, sizeof value);
    shortName = length > 0 ? upperCased(std::string_view(value, static_cast<std::size_t>(length)))
                           : std::string();
  }
  return !shortName.empty() && upperCased(name) == shortName;
}

// What a new file in `folder` gets, asked once for the folder.
const NewFileAccess& newFilesIn(const Folder& folder) {
  std::shared_ptr<const NewFileAccess>& known = hostPart(folder).newFiles;
  if (!known) {
    known = std::make_shared<const NewFileAccess>(newFileAccessIn(descriptorOf(folder.handle())));
  }
  return *known;
}

// The access of the file `name` in `folder`, whose stat is `old`; where
// the name no longer leads there, or the list cannot be read, its owner's
// alone.
FileAccess accessOfEntry(int folder, const std::string& name, const struct stat& old,
                         bool mayHaveList) {
  FileAccess ownersAlone = FileAccess::ofMode(old.st_uid, old.st_gid, old.st_mode & S_IRWXU);
  if (!mayHaveList) return FileAccess::ofMode(old.st_uid, old.st_gid, old.st_mode);
  OwnedHandle entry(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!entry.open() || ::fstat(descriptorOf(entry.get()), &info) != 0 ||
      identityOf(info) != identityOf(old)) {
    return ownersAlone;
  }
  return accessOf(descriptorOf(entry.get()), info);
}

}  // namespace

struct ReplacementHostPart {
  // As made, asked while the kernel still holds what the file system
  // answered: a FUSE daemon is not asked again.
  struct stat made {};
  // Made its owner's alone, as a named temporary is; an unnamed file has
  // the mode any new file gets.
  bool madePrivate = false;
  std::vector<FileAccess> sources;  // whose readers alone may read it
};

namespace {

// The host's part of a file just made as `fd`.
Result<std::shared_ptr<ReplacementHostPart>> madeAs(int fd, bool madePrivate,
                                                    const std::string& subject) {
  auto part = std::make_shared<ReplacementHostPart>();
  if (::fstat(fd, &part->made) != 0) return failureFromErrno(errno, subject);
  part->madePrivate = madePrivate;
  return part;
}

}  // namespace

Status ReplacementFile::readableOnlyByReadersOf(const File& source) {
  int fd = descriptorOf(source.handle());
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failureFromErrno(errno, source.path());
  hostPart_->sources.push_back(accessOf(fd, info));
  return {};
}

namespace {

// Gives `file`, the new `name` in `folder`, the owner and access it ends
// with: those of the replaced file `handsOn` where it hands them on, those
// of any new file otherwise, and no reader whom the file `replaced` (where
// the new one must be no wider) or one of its sources shuts out. What is
// set already is not set again, a round trip each to a FUSE daemon.
Status settleAccess(File& file, const Folder& folderHeld, const std::string& name,
                    ReplacementHostPart& part, const struct stat* handsOn,
                    const struct stat* replaced) {
  const std::string& subject = file.path();
  int fd = descriptorOf(file.handle());
  int folder = descriptorOf(folderHeld.handle());
  if (!handsOn && !replaced && part.sources.empty()) {
    if (!part.madePrivate) return {};
    mode_t mode = newFilesIn(folderHeld).mode;
    // A file system that gave it more than it asked for sets modes of its
    // own (ntfs-3g without `permissions`): nothing is asked of it.
    mode_t made = part.made.st_mode & 0777;
    if (mode == made || (made & ~mode_t{0600}) != 0) return {};
    if (::fchmod(fd, mode) != 0) return failureFromErrno(errno, subject);
    part.made.st_mode = (part.made.st_mode & ~mode_t{07777}) | mode;
    return {};
  }
  const NewFileAccess& newFiles = newFilesIn(folderHeld);
  struct stat& self = part.made;
  if (handsOn && (self.st_uid != handsOn->st_uid || self.st_gid != handsOn->st_gid)) {
    if (::fchown(fd, handsOn->st_uid, handsOn->st_gid) == 0) {
      self.st_uid = handsOn->st_uid;
      self.st_gid = handsOn->st_gid;
    } else if (::fchown(fd, -1, handsOn->st_gid) == 0) {
      self.st_gid = handsOn->st_gid;
    }
  }
  FileAccess now = accessOf(fd, self, newFiles.lists);
  FileAccess base = now;
  std::optional<FileAccess> old;
  if (const struct stat* entry = handsOn ? handsOn : replaced) {
    old = accessOfEntry(folder, name, *entry, newFiles.lists);
  }
  if (handsOn) {
    base = *old;
    base.owner = self.st_uid;
    base.group = self.st_gid;
  } else if (part.madePrivate) {
    base.setMode(newFiles.mode);
  }
  std::vector<FileAccess> sources = part.sources;
  if (replaced) sources.push_back(*old);
  FileAccess given = narrowedToReadersOf(base, sources, true);
  if (given == now) return {};
  int error = applyAccess(fd, given, now.extended());
  if (error == EOPNOTSUPP) {
    given = narrowedToReadersOf(base, sources, false);
    error = given == now ? 0 : applyAccess(fd, given, false);
  }
  if (error != 0) return failureFromErrno(error, subject);
  self.st_mode = (self.st_mode & ~mode_t{07777}) | given.mode();
  return {};
}

}  // namespace

Naming currentNaming() {
  return naming.load();
}

void setNaming(Naming to) {
  naming.store(to);
}

Result<ReplacementFile> ReplacementFile::create(const Folder& folder, const std::string& name,
                                                const std::string& subject,
                                                ReplacementOptions options) {
  if (name.empty()) return makeFailure(kBadFileName, subject);
  if (naming.load() != Naming::kTemporaryName && !unnamedFilesRefused(folder)) {
    int fd = ::openat(descriptorOf(folder.handle()), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      File file = File::adopt(fd, subject);
      BALE_ASSIGN_OR_RETURN(std::shared_ptr<ReplacementHostPart> part, madeAs(fd, false, subject));
      ReplacementFile made(folder, name, std::move(file), {}, -1, options);
      made.hostPart_ = std::move(part);
      return made;
    }
    if (!unnamedUnsupported(errno)) return failureFromErrno(errno, subject);
    noteUnnamedFilesRefused(folder);
  }
  std::string temporary;
  int slot = -1;
  BALE_ASSIGN_OR_RETURN(int fd,
                        createTemporary(descriptorOf(folder.handle()), temporary, slot, subject));
  ReplacementFile made(folder, name, File::adopt(fd, subject), temporary, slot, options);
  BALE_ASSIGN_OR_RETURN(made.hostPart_, madeAs(fd, true, subject));
  return made;
}

void ReplacementFile::discard() {
  if (done_) return;
  done_ = true;
  (void)file_.close();
  if (!temporaryName_.empty())
    ::unlinkat(descriptorOf(folder_->handle()), temporaryName_.c_str(), 0);
  disarmSignalCleanup(cleanupSlot_);
}

Result<bool> ReplacementFile::judgeWhatIsReplaced() {
  const std::string& subject = file_.path();
  struct stat old {};
  if (::fstatat(descriptorOf(folder_->handle()), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return failureFromErrno(errno, subject);
    BALE_RETURN_IF_FAILED(settleAccess(file_, *folder_, name_, *hostPart_, nullptr, nullptr));
    return false;
  }
  if (options_.keep && options_.keep->identity() == identityOf(old)) {
    return makeFailure(kPathFileAccess, subject);
  }
  // A name that leads somewhere but that no listing shows is a second name
  // of something listed under another; taking it would take that away.
  if (mayBeShortName(name_) && !folderListsName(*folder_, name_)) {
    return makeFailure(kPathFileAccess, subject, "the short name of a file listed under another");
  }
  if (S_ISLNK(old.st_mode)) {
    // The link goes, whatever it led to.
    BALE_RETURN_IF_FAILED(settleAccess(file_, *folder_, name_, *hostPart_, nullptr, nullptr));
    return true;
  }
  if (!S_ISREG(old.st_mode)) return makeFailure(kPathFileAccess, subject);
  // A file the user may not write stays as it is, as if opened for writing.
  if (::faccessat(descriptorOf(folder_->handle()), name_.c_str(), W_OK,
                  AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    return failureFromErrno(errno, subject);
  }
  bool handsOn = old.st_uid == ::geteuid();
  if (!handsOn) {
    struct stat folder {};
    if (::fstat(descriptorOf(folder_->handle()), &folder) != 0) {
      return failureFromErrno(errno, subject);
    }
    handsOn = old.st_uid == folder.st_uid;
  }
  BALE_RETURN_IF_FAILED(settleAccess(file_, *folder_, name_, *hostPart_, handsOn ? &old : nullptr,
                                     options_.noWiderThanWhatItReplaces ? &old : nullptr));
  return true;
}

Status ReplacementFile::nameUnnamed(std::optional<bool> judged) {
  int folder = descriptorOf(folder_->handle());
  int error = judged.value_or(false)
                  ? EEXIST
                  : linkUnnamed(descriptorOf(file_.handle()), folder, name_.c_str());
  if (error == 0) return {};
  if (error == EEXIST) {
    // Not judged yet, or the name was taken since.
    if (!judged.value_or(false)) {
      BALE_RETURN_IF_FAILED(judgeWhatIsReplaced().status());
      if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
    }
    // Links cannot replace; the finished file takes a temporary name first.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      SignalHold hold;
      std::string name = temporaryName();
      error = linkUnnamed(descriptorOf(file_.handle()), folder, name.c_str());
      if (error == 0) {
        temporaryName_ = name;
        cleanupSlot_ = armSignalCleanup(folder, name.c_str());
      }
    }
    if (error == 0) return renameTemporary();
  }
  if (error != EOPNOTSUPP) return failureFromErrno(error, file_.path());

  // Neither link works here: the bytes move to a named temporary file.
  BALE_ASSIGN_OR_RETURN(int fd,
                        createTemporary(folder, temporaryName_, cleanupSlot_, file_.path()));
  File named = File::adopt(fd, file_.path());
  BALE_ASSIGN_OR_RETURN(std::shared_ptr<ReplacementHostPart> part, madeAs(fd, true, file_.path()));
  part->sources = std::move(hostPart_->sources);
  hostPart_ = std::move(part);
  BALE_ASSIGN_OR_RETURN(std::uint64_t size, file_.size());
  BALE_RETURN_IF_FAILED(copyRange(file_, 0, named, size));
  std::swap(file_, named);
  BALE_RETURN_IF_FAILED(named.close());
  // The judgement is made again: what it set went to the file left behind.
  return renameTemporaryOverWhatIsThere();
}

// Where only a rename names a file, each name would be looked up before
// it is taken, one more round trip to a FUSE daemon for every member; a
// name the folder is known not to hold goes without, unless the file is
// durable and must carry what it inherits into its sync, or a lookup may
// find it though no listing shows it: a short name Windows made up, and
// the kept file's own.
Status ReplacementFile::renameTemporaryOverWhatIsThere() {
  if (options_.durable || !hostPart_->sources.empty() || mayBeMadeUpShortName(name_) ||
      (options_.keep && isShortNameOf(*options_.keep, name_)) || folderMayHold(*folder_, name_)) {
    BALE_RETURN_IF_FAILED(judgeWhatIsReplaced().status());
  } else {
    BALE_RETURN_IF_FAILED(settleAccess(file_, *folder_, name_, *hostPart_, nullptr, nullptr));
  }
  if (options_.durable) BALE_RETURN_IF_FAILED(file_.sync());
  return renameTemporary();
}

Status ReplacementFile::renameTemporary() {
  int folder = descriptorOf(folder_->handle());
  // Once renamed, the temporary name is no longer ours: a signal must not
  // come between the rename and the disarming of its cleanup.
  SignalHold hold;
  if (::renameat(folder, temporaryName_.c_str(), folder, name_.c_str()) != 0) {
    int error = errno;
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) {
      return makeFailure(kPathFileAccess, file_.path());
    }
    // exFAT through FUSE calls a name it cannot hold ("a:b") missing.
    struct stat temporary {};
    if (error == ENOENT &&
        ::fstatat(folder, temporaryName_.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) == 0) {
      return makeFailure(kBadFileName, file_.path(), std::strerror(error));
    }
    return failureFromErrno(error, file_.path());
  }
  temporaryName_.clear();
  disarmSignalCleanup(cleanupSlot_);
  cleanupSlot_ = -1;
  return {};
}

Status ReplacementFile::commit() {
  if (done_) return makeFailure(kPathFileAccess, file_.path());
  // A durable file takes the owner and mode it inherits before its sync, so
  // that the sync carries them with the bytes and the name comes last, as
  // does one that may be read only as its sources are. The others learn
  // what they replace only when their link finds the name taken.
  if (temporaryName_.empty()) {
    std::optional<bool> judged;
    if (options_.durable || !hostPart_->sources.empty()) {
      BALE_ASSIGN_OR_RETURN(judged, judgeWhatIsReplaced());
      BALE_RETURN_IF_FAILED(file_.sync());
    }
    BALE_RETURN_IF_FAILED(nameUnnamed(judged));
  } else {
    BALE_RETURN_IF_FAILED(renameTemporaryOverWhatIsThere());
  }
  noteNameGiven(*folder_, name_);
  done_ = true;
  BALE_RETURN_IF_FAILED(file_.close());
  if (options_.durable) BALE_RETURN_IF_FAILED(syncFolder(*folder_, file_.path()));
  return {};
}

}  // namespace bale
