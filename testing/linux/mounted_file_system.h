// A file system of one kind, fresh for one test: a small image made in the
// build folder and mounted through a loop device (or tmpfs) by the kernel,
// or by a FUSE daemon, in a mount namespace of the test process's own.
// Tests mounting at once never meet, and nothing outlives the process,
// however it ends: the image is unlinked as soon as its loop device holds
// it, the device lets go of it with its last user, the daemon dies with the
// process, and the namespace's mounts go with the last process in it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace bale::testing {

enum class FileSystemKind { kExt4, kXfs, kBtrfs, kTmpfs, kNtfs, kExfat };

struct FileSystemTraits {
  const char* name;
  bool fuse;          // served by a daemon through FUSE: no unnamed files
  bool foldsCase;     // CAR.VIV and car.viv are one name
  bool unixModes;     // keeps permission bits and owners as set
  bool utf16Names;    // kept as UTF-16: valid UTF-8 only, 255 units at most
  bool windowsNames;  // refuses the characters Windows refuses (: ? * ...)
};

const FileSystemTraits& traitsOf(FileSystemKind kind);

class MountedFileSystem {
 public:
  // Why this machine cannot mount `kind` at all: not root, no loop
  // devices, no FUSE, a kernel without it. Empty when it can.
  static std::string whyNotMountable(FileSystemKind kind);

  // Makes and mounts a fresh one, its image under `imageFolder`, with the
  // mount options `options` besides the test's own (ntfs-3g's
  // "permissions", say). Throws std::runtime_error, with the tool's own
  // words, where that fails.
  MountedFileSystem(FileSystemKind kind, const std::filesystem::path& imageFolder,
                    std::string options = {});
  ~MountedFileSystem();
  MountedFileSystem(const MountedFileSystem&) = delete;
  MountedFileSystem& operator=(const MountedFileSystem&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Whether it still answers: a FUSE daemon may have died under a run.
  bool answers() const;

 private:
  void mountImage(const std::filesystem::path& imageFolder);
  void startDaemon(const std::string& device);

  FileSystemKind kind_;
  std::string options_;
  std::filesystem::path path_;
  pid_t daemon_ = -1;
};

}  // namespace bale::testing
