/*
 * Makes a real file system of a chosen kind for a test, mounts it on a fresh folder and takes it
 * down when the object ends. Construction enters a private mount namespace, then either mounts
 * tmpfs directly or formats an image file, attaches it to a loop device and mounts that, through
 * the kernel or through a FUSE daemon kept as a child. Both tables are indexed by the kind's
 * value, so their rows must follow the enum. Failures throw, while whyNotMountable tells
 * beforehand what the machine lacks.
 */
#include "testing/linux/mounted_file_system.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "testing/scratch_folder.h"

namespace bale::testing {

namespace {

namespace fs = std::filesystem;

struct Making {
  const char* kernelType;  // as /proc/filesystems lists it
  // Becomes the length of the image file: 64 << 20 is 67108864 bytes, or 64 MiB. It is 0 for
  // tmpfs, which is mounted without an image.
  std::uint64_t imageBytes;
  std::vector<std::string> mkfs;  // the image's path goes last
};

const Making& makingOf(FileSystemKind kind) {
  // Sparse images: xfs and btrfs refuse smaller ones, and take a few MiB of
  // disk all the same. In the order of FileSystemKind.
  static const Making kMaking[] = {
      {"ext4", 64 << 20, {"mkfs.ext4", "-q", "-F"}},
      {"xfs", 320 << 20, {"mkfs.xfs", "-q", "-f"}},
      {"btrfs", 128 << 20, {"mkfs.btrfs", "-q", "-f"}},
      {"tmpfs", 0, {}},
      {"fuseblk", 64 << 20, {"mkntfs", "-Q", "-F", "-q"}},
      {"fuseblk", 64 << 20, {"mkfs.exfat"}},
  };
  // Six rows need kExfat to be 5; a kind put before it without a row here stops the build instead
  // of shifting the lookup.
  static_assert(std::size(kMaking) == static_cast<std::size_t>(FileSystemKind::kExfat) + 1);
  return kMaking[static_cast<std::size_t>(kind)];
}

// The default reads errno at the call, so a caller that has to close something first saves the
// code and passes it in.
std::runtime_error failed(const std::string& what, int error = errno) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

// In a child: becomes `command`, found on the PATH, reading nothing and
// writing both outputs into `log`.
[[noreturn]] void execute(const std::vector<std::string>& command, const char* log) {
  // Close-on-exec drops these two descriptors when the tool starts; the copies dup2 puts on 0, 1
  // and 2 do not carry the flag and stay open.
  int out = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  // execvp needs the closing null. It returns only on failure, so a tool that cannot be started
  // ends as status 127.
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Runs a tool to its end, its output into `log`; its exit status.
int runTool(const std::vector<std::string>& command, const std::string& log) {
  pid_t child = ::fork();
  if (child < 0) throw failed("fork");
  if (child == 0) execute(command, log.c_str());
  int status = 0;
  ::waitpid(child, &status, 0);
  // A tool ended by a signal has no exit status and answers -1, which callers treat as a failure
  // like any status but 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mounts made from here on are this process's and its children's alone.
void enterOwnMountNamespace() {
  static bool entered = false;
  if (entered) return;
  if (::unshare(CLONE_NEWNS) != 0) throw failed("unshare(CLONE_NEWNS)");
  // A new namespace keeps the propagation of the old one, so where / is shared the test's mounts
  // would still spread outside without this step.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    throw failed("making / private");
  }
  // Set only once both steps have worked, so a failed first try is not taken for a private
  // namespace later.
  entered = true;
}

// A loop device over `image` that lets go of it when its last user closes
// it. Tests attach at once: a device another one took first is busy.
int attachLoop(int image, std::string& device) {
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) throw failed("/dev/loop-control");
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The number is not reserved: another process may configure the device first, which shows as
    // EBUSY below and leads to another attempt with a new number.
    int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    device = "/dev/loop" + std::to_string(number);
    int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    // A device just added may take a moment to show in /dev.
    if (loop < 0 && errno == ENOENT) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (loop < 0) break;
    loop_config config{};
    config.fd = static_cast<__u32>(image);
    // The device lets go of the image at its last close, so nobody has to detach it. The caller
    // must keep the returned descriptor open until a mount or a daemon holds the device.
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      ::close(control);
      return loop;
    }
    int error = errno;
    ::close(loop);
    if (error != EBUSY) {
      ::close(control);
      throw failed("LOOP_CONFIGURE on " + device, error);
    }
  }
  int error = errno;
  ::close(control);
  throw failed("no free loop device", error);
}

bool kernelHas(const std::string& type) {
  std::ifstream list("/proc/filesystems");
  std::string line;
  while (std::getline(list, line)) {
    // The type follows the last tab: a line "nodev\ttmpfs" gives "tmpfs". The whole word must
    // match, so "fuse" does not pass for "fuseblk".
    std::size_t tab = line.rfind('\t');
    if (line.substr(tab == std::string::npos ? 0 : tab + 1) == type) return true;
  }
  return false;
}

bool mountedOn(const fs::path& path) {
  struct stat here {};
  struct stat parent {};
  // The root of a mount has another device number than the folder around it, while a plain folder
  // shares its parent's. A stat that fails counts as not mounted.
  return ::stat(path.c_str(), &here) == 0 && ::stat(path.parent_path().c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

}  // namespace

const FileSystemTraits& traitsOf(FileSystemKind kind) {
  // In the order of FileSystemKind.
  static const FileSystemTraits kTraits[] = {
      //       fuse   folds  modes  utf16  windows
      {"ext4", false, false, true, false, false},  {"xfs", false, false, true, false, false},
      {"btrfs", false, false, true, false, false}, {"tmpfs", false, false, true, false, false},
      {"ntfs", true, false, false, true, false},   {"exfat", true, true, false, true, true},
  };
  static_assert(std::size(kTraits) == static_cast<std::size_t>(FileSystemKind::kExfat) + 1);
  return kTraits[static_cast<std::size_t>(kind)];
}

// An empty answer means that rights, devices and kernel support are there. The mkfs tools and
// daemons are not looked for; without them the constructor throws.
std::string MountedFileSystem::whyNotMountable(FileSystemKind kind) {
  if (::geteuid() != 0) return "mounting needs root";
  if (kind != FileSystemKind::kTmpfs && ::access("/dev/loop-control", R_OK | W_OK) != 0) {
    return "this machine has no loop devices (/dev/loop-control)";
  }
  if (traitsOf(kind).fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) {
    return "this machine has no FUSE (/dev/fuse)";
  }
  const char* type = makingOf(kind).kernelType;
  if (!kernelHas(type)) return std::string("the kernel has no ") + type;
  return {};
}

MountedFileSystem::MountedFileSystem(FileSystemKind kind, const fs::path& imageFolder,
                                     std::string options)
    : kind_(kind), options_(std::move(options)) {
  enterOwnMountNamespace();
  fs::create_directories(imageFolder);
  std::string mountPoint = (imageFolder / "mount-XXXXXX").string();
  if (!::mkdtemp(mountPoint.data())) throw failed("mkdtemp");
  path_ = mountPoint;
  // The destructor does not run for a constructor that throws, so the mount point is unmounted and
  // removed here.
  try {
    mountImage(imageFolder);
  } catch (...) {
    ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
    throw;
  }
}

void MountedFileSystem::mountImage(const fs::path& imageFolder) {
  if (kind_ == FileSystemKind::kTmpfs) {
    // The caller's options follow the defaults: "mode=0700" gives "size=64m,mode=0755,mode=0700".
    std::string given = "size=64m,mode=0755" + (options_.empty() ? "" : "," + options_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, given.c_str()) != 0) {
      throw failed("mounting tmpfs");
    }
    return;
  }
  const Making& making = makingOf(kind_);
  std::string image = (imageFolder / "image-XXXXXX").string();
  int fd = ::mkstemp(image.data());
  if (fd < 0) throw failed("mkstemp");
  std::string log = image + ".log";
  // Cleans up when formatting, attaching or mounting throws, and closes the descriptor on success
  // too; a configured loop device keeps its own hold on the image.
  struct Unlinked {
    std::string image, log;
    int fd;
    ~Unlinked() {
      ::close(fd);
      ::unlink(image.c_str());
      ::unlink(log.c_str());
    }
  } unlinked{image, log, fd};
  if (::ftruncate(fd, static_cast<off_t>(making.imageBytes)) != 0) throw failed("ftruncate");
  std::vector<std::string> mkfs = making.mkfs;
  mkfs.push_back(image);
  if (runTool(mkfs, log) != 0) {
    throw std::runtime_error(mkfs[0] + " failed: " + readFile(log));
  }
  // Held by its descriptor from here on; nothing of it is left to find.
  ::unlink(image.c_str());
  ::unlink(log.c_str());
  std::string device;
  int loop = attachLoop(fd, device);
  // By the time this closes after a success, the mount or the daemon has the device open, so
  // autoclear does not release it yet. After a failure this close is what frees the device.
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } closed{loop};
  if (traitsOf(kind_).fuse) {
    startDaemon(device);
  } else if (::mount(device.c_str(), path_.c_str(), making.kernelType, 0,
                     options_.empty() ? nullptr : options_.c_str()) != 0) {
    throw failed(std::string("mounting ") + making.kernelType + " from " + device);
  }
}

// In the foreground, as this process's child, which it does not outlive.
void MountedFileSystem::startDaemon(const std::string& device) {
  std::vector<std::string> command =
      kind_ == FileSystemKind::kNtfs
          ? std::vector<std::string>{"ntfs-3g", "-o", "no_detach", device, path_.string()}
          // Its one way to stay in the foreground also logs every call.
          : std::vector<std::string>{"mount.exfat-fuse", "-d", device, path_.string()};
  // Device and mount point must stay the last two arguments, so options go in just before them:
  // "ntfs-3g -o no_detach -o OPTIONS DEVICE PATH".
  if (!options_.empty()) command.insert(command.end() - 2, {"-o", options_});
  std::string log = path_.string() + ".log";
  pid_t parent = ::getpid();
  daemon_ = ::fork();
  if (daemon_ < 0) throw failed("fork");
  if (daemon_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent pid shows that case.
    if (::getppid() != parent) ::_exit(126);
    execute(command, kind_ == FileSystemKind::kExfat ? "/dev/null" : log.c_str());
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!mountedOn(path_)) {
    int status = 0;
    // A daemon that ends early is noticed at the next poll, with its status, rather than after the
    // full 30 seconds.
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      std::string said = readFile(log);
      ::unlink(log.c_str());
      throw std::runtime_error(command[0] + " ended before mounting (status " +
                               std::to_string(status) + "): " + said);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error(command[0] + " did not mount within 30 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::unlink(log.c_str());
}

MountedFileSystem::~MountedFileSystem() {
  // A plain unmount fails while something still uses the file system; detaching then takes it out
  // of the folder tree at once and leaves the rest until the last user is gone.
  if (::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  if (daemon_ > 0) {
    // An unmounted file system ends its daemon; one that hangs is ended.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // 0 means the daemon is still running; any other answer ends the wait, and its pid means it
    // has been reaped.
    while (::waitpid(daemon_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ::rmdir(path_.c_str());
}

bool MountedFileSystem::answers() const {
  struct stat info {};
  // Both tests are needed: stat fails on a FUSE mount whose daemon has died, but succeeds on the
  // bare folder left after an unmount, which mountedOn tells apart.
  return ::stat(path_.c_str(), &info) == 0 && mountedOn(path_);
}

}  // namespace bale::testing
