#include "files/linux/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/letter_case.h"
#include "base/short_names.h"
#include "files/linux/descriptors.h"
#include "files/linux/folder_host_part.h"

namespace bale {

namespace {

// A listing costs a few round trips; a folder given fewer names than this
// is asked name by name.
constexpr int kListedAfter = 8;
constexpr std::size_t kBits = std::size_t{1} << 16;  // 8 KiB a folder
constexpr std::size_t kVolumes = 8;

// Two bits of one 64-bit hash of the name in upper case.
std::array<std::size_t, 2> bitsOf(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : upperCased(name)) hash = (hash ^ byte) * 1099511628211ull;
  return {static_cast<std::size_t>(hash % kBits), static_cast<std::size_t>((hash >> 32) % kBits)};
}

// Names that could be short names kept exactly, with the files they led
// to: at most this many a folder, a MiB or two.
constexpr std::size_t kShapedNames = std::size_t{1} << 14;
// What FUSE and some file systems list for a file whose number they do not
// give.
constexpr std::uint64_t kUnknownInode = 0xFFFFFFFF;

std::mutex guard;
std::array<std::uint64_t, kVolumes> refusingVolumes;
std::size_t refusingCount = 0;
struct VolumeAnswer {
  std::uint64_t volume = 0;
  bool mayKeep = true;
};
std::array<VolumeAnswer, kVolumes> shortNameVolumes;
std::size_t shortNameCount = 0;

// One name as the folder's listing showed it, or as the run gave it.
struct Listed {
  std::string spelling;
  std::uint64_t inode = kUnknownInode;
};

// Whether the listed `entry`, under the same name as `name` in one letter
// case, is `found`. ntfs-3g takes no two names of one spelling in a folder,
// a short name and a long one included, so the very spelling is the file's
// own; another spelling is asked its identity.
bool isOf(int folder, const Listed& entry, const std::string& name, const struct stat& found) {
  if (entry.spelling == name) return true;
  if (entry.inode != kUnknownInode && entry.inode != 0) {
    return entry.inode == static_cast<std::uint64_t>(found.st_ino);
  }
  struct stat info {};
  return ::fstatat(folder, entry.spelling.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         identityOf(info) == identityOf(found);
}

// The folder read from its start, each entry handed to `each`; false where
// it cannot be read.
template <typename Each>
bool readListing(int folder, Each each) {
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries) {
    if (listing >= 0) ::close(listing);
    return false;
  }
  while (dirent* entry = ::readdir(entries)) {
    each(std::string(entry->d_name), static_cast<std::uint64_t>(entry->d_ino));
  }
  ::closedir(entries);
  return true;
}

}  // namespace

struct FolderNames {
  int given = 0;
  bool listed = false;
  bool unreadable = false;
  bool exact = false;                        // the listing's names kept as they are
  bool tooMany = false;                      // more could-be short names than kShapedNames
  std::unique_ptr<std::bitset<kBits>> bits;  // made when listed
  // Only where the volume may keep short names, of the names the listing
  // showed: a name given since is found by listing again.
  std::unordered_multimap<std::string, Listed> shaped;  // by the name upper-cased

  void add(const std::string& name) {
    for (std::size_t bit : bitsOf(name)) bits->set(bit);
  }

  void record(const std::string& name, std::uint64_t inode) {
    if (tooMany || !mayBeShortName(name)) return;
    if (shaped.size() >= kShapedNames) {
      tooMany = true;
      std::unordered_multimap<std::string, Listed>().swap(shaped);
      return;
    }
    shaped.emplace(upperCased(name), Listed{name, inode});
  }

  bool mayHold(const std::string& name) const {
    if (unreadable) return true;
    for (std::size_t bit : bitsOf(name)) {
      if (!bits->test(bit)) return false;
    }
    return true;
  }

  void list(int folder, bool keepExactly) {
    listed = true;
    exact = keepExactly;
    tooMany = false;
    bits = std::make_unique<std::bitset<kBits>>();
    std::unordered_multimap<std::string, Listed>().swap(shaped);
    unreadable = !readListing(folder, [&](const std::string& name, std::uint64_t inode) {
      add(name);
      if (exact) record(name, inode);
    });
  }

  // Whether the record, or where it keeps too many a fresh listing, shows
  // `name` for `found`.
  bool shows(int folder, const std::string& name, const struct stat& found) const {
    std::string upper = upperCased(name);
    if (!tooMany) {
      auto [first, end] = shaped.equal_range(upper);
      for (auto it = first; it != end; ++it) {
        if (isOf(folder, it->second, name, found)) return true;
      }
      return false;
    }
    bool shown = false;
    readListing(folder, [&](const std::string& listed, std::uint64_t inode) {
      shown = shown || (upperCased(listed) == upper && isOf(folder, {listed, inode}, name, found));
    });
    return shown;
  }
};

namespace {

// The records of the last few folders, by identity: a run that goes back
// and forth between sub-folders, each opened anew, lists each once. Each
// folder is held open while it is here, so that no other takes its
// identity meanwhile.
struct Recent {
  FileIdentity identity;
  int held = -1;
  std::shared_ptr<FolderNames> record;
};
std::array<Recent, kVolumes> recent;
std::size_t nextRecent = 0;

// The folder's record, made or found again; the guard is held.
std::shared_ptr<FolderNames>& recordOf(const Folder& folder) {
  std::shared_ptr<FolderNames>& names = hostPart(folder).names;
  if (names) return names;
  for (const Recent& one : recent) {
    if (one.record && one.identity == folder.identity()) return names = one.record;
  }
  names = std::make_shared<FolderNames>();
  Recent& slot = recent[nextRecent++ % recent.size()];
  if (slot.held >= 0) ::close(slot.held);
  slot = {folder.identity(), ::fcntl(descriptorOf(folder.handle()), F_DUPFD_CLOEXEC, 0), names};
  if (slot.held < 0) slot.record.reset();
  return names;
}

}  // namespace

bool unnamedFilesRefused(const Folder& folder) {
  std::lock_guard<std::mutex> lock(guard);
  for (std::size_t i = 0; i < refusingCount; ++i) {
    if (refusingVolumes[i] == folder.identity().volume) return true;
  }
  return false;
}

void noteUnnamedFilesRefused(const Folder& folder) {
  std::lock_guard<std::mutex> lock(guard);
  if (refusingCount < kVolumes) refusingVolumes[refusingCount++] = folder.identity().volume;
}

namespace {

// mayKeepShortNames with the guard held.
bool mayKeepShortNamesHeld(const Folder& folder) {
  std::uint64_t volume = folder.identity().volume;
  for (std::size_t i = 0; i < shortNameCount; ++i) {
    if (shortNameVolumes[i].volume == volume) return shortNameVolumes[i].mayKeep;
  }
  int fd = descriptorOf(folder.handle());
  bool mayKeep = true;
  struct statfs info {};
  if (::fstatfs(fd, &info) == 0) {
    switch (info.f_type) {
      case EXT4_SUPER_MAGIC:
      case XFS_SUPER_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case TMPFS_MAGIC:
      case F2FS_SUPER_MAGIC:
      case EXFAT_SUPER_MAGIC:
        mayKeep = false;
        break;
      case FUSE_SUPER_MAGIC: {
        // Through the folder's own handle, which is only a place.
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        mayKeep = ::getxattr(self, "system.ntfs_dos_name", nullptr, 0) >= 0 ||
                  (errno != EOPNOTSUPP && errno != ENOTSUP);
        break;
      }
      default:
        break;
    }
  }
  if (shortNameCount < kVolumes) shortNameVolumes[shortNameCount++] = {volume, mayKeep};
  return mayKeep;
}

}  // namespace

bool folderMayHold(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  FolderNames* names = hostPart(folder).names.get();
  if (!names || names->given < kListedAfter) return true;
  if (!names->listed) names->list(descriptorOf(folder.handle()), mayKeepShortNamesHeld(folder));
  return names->mayHold(name);
}

bool mayKeepShortNames(const Folder& folder) {
  std::lock_guard<std::mutex> lock(guard);
  return mayKeepShortNamesHeld(folder);
}

NameListing folderListing(const Folder& folder, const std::string& name, const struct stat& found) {
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<FolderNames>& names = recordOf(folder);
  int fd = descriptorOf(folder.handle());
  if (names->listed && names->exact && !names->unreadable && names->shows(fd, name, found)) {
    return NameListing::kItsOwn;
  }
  // Listed before the name came, perhaps: only a fresh listing may refuse.
  names->list(fd, true);
  if (names->unreadable) return NameListing::kFolderNotListable;
  return names->shows(fd, name, found) ? NameListing::kItsOwn : NameListing::kAnotherName;
}

void noteNameGiven(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<FolderNames>& names = recordOf(folder);
  ++names->given;
  if (names->listed) names->add(name);
}

}  // namespace bale
