#include "files/linux/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/letter_case.h"
#include "files/linux/descriptors.h"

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

std::mutex guard;
std::array<std::uint64_t, kVolumes> refusingVolumes;
std::size_t refusingCount = 0;

}  // namespace

struct FolderNames {
  int given = 0;
  bool listed = false;
  bool unreadable = false;
  std::unique_ptr<std::bitset<kBits>> bits;  // made when listed

  void add(const std::string& name) {
    for (std::size_t bit : bitsOf(name)) bits->set(bit);
  }

  bool mayHold(const std::string& name) const {
    if (unreadable) return true;
    for (std::size_t bit : bitsOf(name)) {
      if (!bits->test(bit)) return false;
    }
    return true;
  }

  void list(int folder) {
    listed = true;
    unreadable = false;
    bits = std::make_unique<std::bitset<kBits>>();
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!entries) {
      if (listing >= 0) ::close(listing);
      unreadable = true;
      return;
    }
    while (dirent* entry = ::readdir(entries)) add(entry->d_name);
    ::closedir(entries);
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
  std::shared_ptr<FolderNames>& names = folder.names();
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

bool folderMayHold(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  FolderNames* names = folder.names().get();
  if (!names || names->given < kListedAfter) return true;
  if (!names->listed) names->list(descriptorOf(folder.handle()));
  return names->mayHold(name);
}

bool folderListsName(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<FolderNames>& names = recordOf(folder);
  if (names->listed && names->mayHold(name)) return true;
  // Listed before the name came, perhaps: only a fresh listing may refuse.
  names->list(descriptorOf(folder.handle()));
  return names->mayHold(name);
}

void noteNameGiven(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<FolderNames>& names = recordOf(folder);
  ++names->given;
  if (names->listed) names->add(name);
}

}  // namespace bale
