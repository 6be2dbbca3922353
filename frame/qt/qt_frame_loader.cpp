/*
 * Opens the Qt module with dlopen and has its entry function build the Desktop, once a probe of
 * the display sockets suggests that a dialog could be shown. The probe comes first, so a session
 * without a display never loads the toolkit. Candidate folders are then tried in order and the
 * first module that loads wins. A refusal here gives null and writes the reason through whyNot,
 * which must therefore point to a string.
 */
#include "frame/qt/qt_frame_loader.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/terminal_text.h"
#include "frame/qt/qt_frame_module.h"

#ifndef BALE_MODULE_INSTALL_DIR
#define BALE_MODULE_INSTALL_DIR "/usr/local/lib/baletools"
#endif
#ifndef BALE_MODULE_RELATIVE_DIR
#define BALE_MODULE_RELATIVE_DIR "../lib/baletools"
#endif

namespace bale {

namespace {

// An unset variable and an empty one both come back as "", so callers need only test for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Connects and hangs up at once: a socket file left by a dead server still exists, but refuses the
// connection.
bool unixSocketAccepts(const std::string& path, bool abstract) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::size_t offset = abstract ? 1 : 0;
  // Leaves room for a closing zero: with Linux's 108-byte sun_path, a path of 107 bytes passes and
  // 108 is refused. An abstract name loses one more byte to its leading zero.
  if (path.size() + offset >= sizeof(address.sun_path)) {
    ::close(fd);
    return false;
  }
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // The length must stop at the last byte of the name, because in an abstract name trailing zeros
  // count and would address another socket.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return accepted;
}

// A local X display ":N" listens on a socket the toolkit can reach; a remote
// one is taken on trust, as only connecting would tell.
bool xDisplayReachable(const std::string& display) {
  if (display.empty()) return false;
  std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix" && host.rfind('/', 0) != 0) return true;
  std::string number = display.substr(colon + 1);
  // Drops the screen, so ":0.1" gives "0" and the socket X0; without a dot, find gives npos and
  // the whole number stays.
  number = number.substr(0, number.find('.'));
  if (number.empty()) return false;
  std::string socketPath = "/tmp/.X11-unix/X" + number;
  return unixSocketAccepts(socketPath, false) || unixSocketAccepts(socketPath, true);
}

bool waylandReachable() {
  std::string display = environment("WAYLAND_DISPLAY");
  if (display.empty()) return false;
  // An absolute value is the socket itself; any other is a name inside XDG_RUNTIME_DIR.
  if (display[0] == '/') return unixSocketAccepts(display, false);
  std::string runtime = environment("XDG_RUNTIME_DIR");
  return !runtime.empty() && unixSocketAccepts(runtime + "/" + display, false);
}

std::string executableFolder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

// Whether a display that the toolkit could open seems reachable.
bool displayReachable(std::string* whyNot) {
  std::string platform = environment("QT_QPA_PLATFORM");
  // Matched as a prefix, so a value with something after the name, such as "wayland-egl", still
  // counts.
  bool wantsX = platform.empty() || platform.rfind("xcb", 0) == 0;
  bool wantsWayland = platform.empty() || platform.rfind("wayland", 0) == 0;
  if (!wantsX && !wantsWayland) return true;  // offscreen, vnc and the like need no display
  if (wantsX && xDisplayReachable(environment("DISPLAY"))) return true;
  if (wantsWayland && waylandReachable()) return true;
  *whyNot = "no display to show the open-file dialog on";
  return false;
}

}  // namespace

std::unique_ptr<Desktop> loadQtDesktop(const ProgramDesign& design, std::string* whyNot) {
  if (!displayReachable(whyNot)) return nullptr;
  std::string beside = executableFolder();
  void* module = nullptr;
  std::string lastError;
  // With the default, a program in /opt/x/bin looks in /opt/x/bin/../lib/baletools. An unknown
  // executable folder stays empty, which the loop skips.
  std::string moved = beside.empty() ? beside : beside + "/" + BALE_MODULE_RELATIVE_DIR;
  for (const std::string& folder : {beside, moved, std::string(BALE_MODULE_INSTALL_DIR)}) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + kQtFrameModuleFile;
    struct stat info {};
    // A missing file leaves lastError alone, so "not installed" is reported only if no candidate
    // got as far as dlopen.
    if (::stat(candidate.c_str(), &info) != 0) continue;
    // RTLD_NOW makes unresolved functions fail here, where the next folder can still be tried, not
    // in a later call.
    module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module) break;
    const char* error = ::dlerror();
    // Names the module's path, which ends up on a terminal line.
    lastError = terminalSafe(error ? error : candidate);
  }
  if (!module) {
    *whyNot = lastError.empty() ? std::string("the desktop frame module is not installed")
                                : "the desktop frame module cannot be loaded: " + lastError;
    return nullptr;
  }
  // The module stays loaded for the life of the process: the toolkit does not
  // survive being unloaded.
  auto create = reinterpret_cast<CreateQtDesktop>(::dlsym(module, kQtFrameEntry));
  if (!create) {
    *whyNot = "the desktop frame module is damaged";
    return nullptr;
  }
  return std::unique_ptr<Desktop>(create(&design));
}

}  // namespace bale
