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
  FolderNames* names = hostPart(folder).names.get();
  if (!names || names->given < kListedAfter) return true;
  if (!names->listed) names->list(descriptorOf(folder.handle()));
  return names->mayHold(name);
}

void noteNameGiven(const Folder& folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(guard);
  std::shared_ptr<FolderNames>& names = hostPart(folder).names;
  if (!names) names = std::make_shared<FolderNames>();
  ++names->given;
  if (names->listed) names->add(name);
}

}  // namespace bale
