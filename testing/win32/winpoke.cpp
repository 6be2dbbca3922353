// winpoke: works the windows of another process on the same desktop by
// window messages, as the desktop tests' hands. It needs no keyboard focus
// and no window manager, and it types any text, not only what a keymap has.
//
//   winpoke wait TITLE [MS [CLASS]]  exit 0 once a visible top-level window of
//                                    CLASS (#32770, a dialog) is titled TITLE
//   winpoke gone TITLE [MS]          exit 0 once no such dialog is left
//   winpoke window TITLE             each top-level window titled TITLE, any
//                                    class: "CLASS visible|hidden"; 1 if none
//   winpoke top                      the visible dialogs: "CLASS \"TITLE\""
//   winpoke list TITLE               the dialog's controls: id, class, text
//   winpoke text TITLE ID            the text of control ID
//   winpoke items TITLE ID           how many entries list or combo box ID shows
//   winpoke set TITLE ID TEXT        puts TEXT into control ID
//   winpoke press TITLE ID           clicks the button ID
//   winpoke answer TITLE             clicks the default button (a box's OK)
//   winpoke close TITLE              closes the dialog as its close box does
//   winpoke shell VERB FILE          ShellExecuteEx VERB on FILE, as Explorer
//                                    does; waits and exits with its status
//   winpoke hold FILE SECONDS        keeps FILE open with no sharing at all
//                                    ("held" once it is), then lets it go
//   winpoke console EXE [ARG...]     runs EXE in a console of its own, as in
//                                    a cmd.exe window: the console's input
//                                    and output code pages before and after
//                                    ("in 437 437 out 437 437"), then each
//                                    line the console shows; exits with
//                                    EXE's status
//
// Ids are decimal or 0x-hex; output is UTF-8. A command that finds no
// dialog waits for one up to 10 s first.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "files/win32/wide.h"

namespace {

constexpr DWORD kDefaultWaitMs = 10000;
constexpr wchar_t kDialogClass[] = L"#32770";

void say(const std::wstring& line) {
  std::wstring wide = line + L"\n";
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD put = 0;
  if (::GetConsoleMode(out, &mode)) {
    ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
    return;
  }
  std::string bytes = bale::narrow(wide).value_or("?\n");
  ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

std::wstring classOf(HWND window) {
  wchar_t name[256];
  int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// WM_GETTEXT, unlike GetWindowTextW, reads a control of another process:
// the system carries the buffer across.
std::wstring textOf(HWND window) {
  LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT got =
      ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

// A top-level window's caption is read without a message, so that a
// program busy between two messages cannot stall the reader.
std::wstring titleOf(HWND window) {
  wchar_t title[512];
  int length = ::GetWindowTextW(window, title, 512);
  return std::wstring(title, length > 0 ? static_cast<std::size_t>(length) : 0);
}

int parseNumber(const std::wstring& text) {
  return static_cast<int>(std::wcstol(text.c_str(), nullptr, 0));
}

std::vector<HWND> topLevelWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND visibleWindow(const std::wstring& title, const std::wstring& windowClass) {
  for (HWND window : topLevelWindows()) {
    if (::IsWindowVisible(window) && classOf(window) == windowClass && titleOf(window) == title) {
      return window;
    }
  }
  return nullptr;
}

HWND waitFor(const std::wstring& title, DWORD ms, const std::wstring& windowClass = kDialogClass) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  for (;;) {
    if (HWND window = visibleWindow(title, windowClass)) return window;
    if (::GetTickCount64() >= end) return nullptr;
    ::Sleep(20);
  }
}

// Ids repeat: the open dialog's name box is a ComboBoxEx32 holding a
// ComboBox holding an Edit, all three 0x47C, and its file list shares id 1
// with the Open button. Children come parent first, so the last match is
// the innermost.
HWND control(HWND dialog, int id, const wchar_t* windowClass = nullptr) {
  struct Search {
    int id;
    const wchar_t* windowClass;
    HWND found;
  } search{id, windowClass, nullptr};
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM parameter) -> BOOL {
        auto* search = reinterpret_cast<Search*>(parameter);
        if ((::GetDlgCtrlID(child) & 0xFFFF) == search->id &&
            (!search->windowClass || classOf(child) == search->windowClass)) {
          search->found = child;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What a click on the button sends its dialog.
void click(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(dialog, id, L"Button")));
}

int shell(const std::wstring& verb, const std::wstring& file) {
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = verb.c_str();
  execute.lpFile = file.c_str();
  execute.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&execute)) {
    say(L"ShellExecuteEx failed with " + std::to_wstring(::GetLastError()));
    return 125;
  }
  // Some verbs end in a program that is already running: nothing to wait for.
  if (!execute.hProcess) return 0;
  ::WaitForSingleObject(execute.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(execute.hProcess, &status);
  ::CloseHandle(execute.hProcess);
  return static_cast<int>(status);
}

int hold(const std::wstring& file, DWORD seconds) {
  HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    say(L"cannot open: error " + std::to_wstring(::GetLastError()));
    return 1;
  }
  say(L"held");
  ::Sleep(seconds * 1000);
  ::CloseHandle(held);
  return 0;
}

// The quoting CommandLineToArgvW undoes.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// A console made for this process alone, in the code page a console
// window starts in, shared with the program as a shell shares its own.
int inConsole(const std::vector<std::wstring>& command) {
  HANDLE report = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::FreeConsole();
  if (!::AllocConsole()) {
    say(L"no console: error " + std::to_wstring(::GetLastError()));
    return 125;
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, report);
  ::SetConsoleCP(::GetOEMCP());
  ::SetConsoleOutputCP(::GetOEMCP());
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE in =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE out =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
  std::wstring before =
      std::to_wstring(::GetConsoleCP()) + L" " + std::to_wstring(::GetConsoleOutputCP());

  std::wstring line;
  for (const std::wstring& argument : command)
    line += (line.empty() ? L"" : L" ") + quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    say(L"cannot start: error " + std::to_wstring(::GetLastError()));
    return 125;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  say(L"in " + before.substr(0, before.find(L' ')) + L" " + std::to_wstring(::GetConsoleCP()) +
      L" out " + before.substr(before.find(L' ') + 1) + L" " +
      std::to_wstring(::GetConsoleOutputCP()));

  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ::GetConsoleScreenBufferInfo(out, &screen);
  for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row) {
    std::wstring shown(static_cast<std::size_t>(screen.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(out, shown.data(), static_cast<DWORD>(shown.size()), {0, row},
                                  &read);
    shown.resize(read);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    if (row < screen.dwCursorPosition.Y || !shown.empty()) say(shown);
  }
  ::FreeConsole();
  return static_cast<int>(status);
}

int usage() {
  say(L"usage: winpoke wait|gone|window|top|list|text|items|set|press|answer|close TITLE ...\n"
      L"       winpoke shell VERB FILE | hold FILE SECONDS | console EXE [ARG...]");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> a(argv + 1, argv + argc);
  if (a.empty()) return usage();
  const std::wstring& command = a[0];

  if (command == L"top") {
    for (HWND window : topLevelWindows()) {
      if (::IsWindowVisible(window) && classOf(window) == kDialogClass) {
        say(classOf(window) + L" \"" + titleOf(window) + L"\"");
      }
    }
    return 0;
  }
  if (a.size() < 2) return usage();
  const std::wstring& title = a[1];

  if (command == L"wait") {
    DWORD ms = a.size() > 2 ? static_cast<DWORD>(parseNumber(a[2])) : kDefaultWaitMs;
    return waitFor(title, ms, a.size() > 3 ? a[3] : kDialogClass) ? 0 : 1;
  }
  if (command == L"gone") {
    const ULONGLONG end = ::GetTickCount64() +
                          (a.size() > 2 ? static_cast<DWORD>(parseNumber(a[2])) : kDefaultWaitMs);
    while (visibleWindow(title, kDialogClass)) {
      if (::GetTickCount64() >= end) return 1;
      ::Sleep(20);
    }
    return 0;
  }
  if (command == L"window") {
    bool any = false;
    for (HWND window : topLevelWindows()) {
      if (titleOf(window) != title) continue;
      any = true;
      say(classOf(window) + (::IsWindowVisible(window) ? L" visible" : L" hidden"));
    }
    return any ? 0 : 1;
  }
  if (command == L"shell" && a.size() == 3) return shell(a[1], a[2]);
  if (command == L"console") return inConsole({a.begin() + 1, a.end()});
  if (command == L"hold" && a.size() == 3) return hold(a[1], static_cast<DWORD>(parseNumber(a[2])));

  HWND dialog = waitFor(title, kDefaultWaitMs);
  if (!dialog) {
    say(L"no dialog \"" + title + L"\"");
    return 1;
  }
  if (command == L"list") {
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM) -> BOOL {
          wchar_t id[16];
          std::swprintf(id, 16, L"0x%04x", ::GetDlgCtrlID(child) & 0xFFFF);
          say(std::wstring(id) + L" " + classOf(child) + L" \"" + textOf(child) + L"\"" +
              (::IsWindowVisible(child) ? L"" : L" (hidden)"));
          return TRUE;
        },
        0);
    return 0;
  }
  if (command == L"answer") {
    // Enter presses the default button, whatever its id.
    LRESULT byDefault = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(byDefault) != DC_HASDEFID) {
      say(L"no default button");
      return 1;
    }
    click(dialog, LOWORD(byDefault));
    return 0;
  }
  if (command == L"close") {
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    return 0;
  }
  if (a.size() < 3) return usage();
  const int id = parseNumber(a[2]);
  if (command == L"press") {
    if (!control(dialog, id, L"Button")) {
      say(L"no button " + a[2]);
      return 1;
    }
    click(dialog, id);
    return 0;
  }
  if (command == L"items") {
    // Counting asks for no buffer, so it works across processes.
    if (HWND list = control(dialog, id, L"SysListView32")) {
      say(std::to_wstring(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
    } else if (HWND combo = control(dialog, id, L"ComboBox")) {
      say(std::to_wstring(::SendMessageW(combo, CB_GETCOUNT, 0, 0)));
    } else {
      say(L"no list " + a[2]);
      return 1;
    }
    return 0;
  }
  HWND target = control(dialog, id);
  if (!target) {
    say(L"no control " + a[2]);
    return 1;
  }
  if (command == L"text") {
    say(textOf(target));
    return 0;
  }
  if (command == L"set" && a.size() == 4) {
    ::SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[3].c_str()));
    return 0;
  }
  return usage();
}
