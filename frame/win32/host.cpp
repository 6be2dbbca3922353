#include "frame/host.h"

#include <windows.h>

#include <iostream>
#include <optional>

#include "files/win32/system_error.h"
#include "frame/win32/standard_streams.h"
#include "frame/win32/win32_desktop.h"

namespace bale::host {

namespace {

bool linesReach = true;
std::optional<StandardStream> output;
std::optional<StandardStream> errors;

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
  // Files and pipes get the same bytes as on other hosts: UTF-8 text, lines
  // ended by \n alone. A console is left in the code pages it had.
  output.emplace(std::cout, STD_OUTPUT_HANDLE);
  errors.emplace(std::cerr, STD_ERROR_HANDLE);
}

bool linesReachUser() {
  return linesReach;
}

std::unique_ptr<Desktop> loadDesktop(const ProgramDesign& design, const std::string& command,
                                     std::string* whyNot) {
  std::unique_ptr<Win32Desktop> desktop;
  if (desktopIsSeen()) desktop = std::make_unique<Win32Desktop>(design, command);
  if (!desktop || !desktop->form()) {
    *whyNot = "no desktop to show the open-file dialog on";
    return nullptr;
  }
  return desktop;
}

std::optional<std::string> finishStandardOutput() {
  std::cout.flush();
  DWORD error = output ? output->error() : 0;
  if (error == 0 && std::cout) return std::nullopt;
  return error ? win32Message(error) : std::string();
}

}  // namespace bale::host
