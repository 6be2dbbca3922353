#include "frame/host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "frame/console_platform.h"
#include "frame/win32/wide.h"
#include "frame/win32/win32_platform.h"

namespace bale::host {

namespace {

bool linesReach = true;

bool usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A console program started from Explorer, or by opening a file through
// its association, gets a console made for it alone; a shell's console is
// shared with the shell. The one made for it goes before any window of ours
// appears (Windows 11 24H2 and later make none, by the manifest). A console
// whose window is not shown is a terminal's, as under a Unix shell, and
// stays.
void settleConsole() {
  DWORD processes[2];
  DWORD count = ::GetConsoleProcessList(processes, 2);
  if (count == 1) {
    HWND window = ::GetConsoleWindow();
    if (window && ::IsWindowVisible(window)) {
      bool redirected = ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_CHAR;
      ::FreeConsole();
      // Nobody reads what would go there: failures go into boxes instead.
      if (!redirected) linesReach = false;
    }
    return;
  }
  if (count == 0 && !usable(::GetStdHandle(STD_ERROR_HANDLE))) linesReach = false;
}

}  // namespace

void prepareProcess() {
  settleConsole();
  // The same bytes as on other hosts: UTF-8 text, lines ended by \n alone.
  ::SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool linesReachUser() {
  return linesReach;
}

std::unique_ptr<Platform> loadDesktop(const ProgramDesign& design, std::string*) {
  return std::make_unique<Win32Platform>(design);
}

std::unique_ptr<Platform> console(const std::string& command, const std::string& path) {
  return std::make_unique<ConsolePlatform>(command, path);
}

std::optional<std::string> finishStandardOutput() {
  std::cout.flush();
  bool failed = !std::cout;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed = true;
  if (!failed) return std::nullopt;
  return errno ? std::string(std::strerror(errno)) : std::string();
}

std::vector<std::string> arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // An argument that is not valid UTF-16 cannot name a file; kept as far
    // as it goes, it fails where it is used.
    arguments.push_back(narrow(argv[i]).value_or(std::string()));
  }
  return arguments;
}

}  // namespace bale::host
