// winpoke: works the windows of another process on the same desktop by
// window messages, as the desktop tests' hands. It needs no keyboard focus
// and no window manager, and it types any text, not only what a keymap has.
//
//   winpoke VERB ARGUMENT...   the verbs are the table kVerbs below; run
//                              without one, it prints them
//
// Ids are decimal or 0x-hex; output is UTF-8. A verb that works a dialog
// and finds none waits for one up to 10 s first.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "files/win32/wide.h"
#include "testing/win32/process_start.h"
#include "testing/win32/quoted_argument.h"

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
    line += (line.empty() ? L"" : L" ") + bale::testing::quotedArgument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  if (!bale::testing::startProcess(line.data(), TRUE, 0, nullptr, nullptr, &startup, &process)) {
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

// The verbs, each given the arguments after its name.
using Arguments = std::vector<std::wstring>;

int topVerb(const Arguments&) {
  for (HWND window : topLevelWindows()) {
    if (::IsWindowVisible(window) && classOf(window) == kDialogClass) {
      say(classOf(window) + L" \"" + titleOf(window) + L"\"");
    }
  }
  return 0;
}

DWORD waitMs(const Arguments& a, std::size_t at) {
  return a.size() > at ? static_cast<DWORD>(parseNumber(a[at])) : kDefaultWaitMs;
}

int waitVerb(const Arguments& a) {
  return waitFor(a[0], waitMs(a, 1), a.size() > 2 ? a[2] : kDialogClass) ? 0 : 1;
}

int goneVerb(const Arguments& a) {
  const ULONGLONG end = ::GetTickCount64() + waitMs(a, 1);
  while (visibleWindow(a[0], kDialogClass)) {
    if (::GetTickCount64() >= end) return 1;
    ::Sleep(20);
  }
  return 0;
}

int windowVerb(const Arguments& a) {
  bool any = false;
  for (HWND window : topLevelWindows()) {
    if (titleOf(window) != a[0]) continue;
    any = true;
    say(classOf(window) + (::IsWindowVisible(window) ? L" visible" : L" hidden"));
  }
  return any ? 0 : 1;
}

// The dialog titled TITLE, waited for; null, said so, when none comes.
HWND dialogTitled(const std::wstring& title) {
  HWND dialog = waitFor(title, kDefaultWaitMs);
  if (!dialog) say(L"no dialog \"" + title + L"\"");
  return dialog;
}

int listVerb(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return 1;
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

// Control ID of the dialog titled TITLE; null, said so, when there is none.
HWND controlOf(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return nullptr;
  HWND target = control(dialog, parseNumber(a[1]));
  if (!target) say(L"no control " + a[1]);
  return target;
}

int textVerb(const Arguments& a) {
  HWND target = controlOf(a);
  if (!target) return 1;
  say(textOf(target));
  return 0;
}

int setVerb(const Arguments& a) {
  HWND target = controlOf(a);
  if (!target) return 1;
  ::SendMessageW(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[2].c_str()));
  return 0;
}

int itemsVerb(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return 1;
  const int id = parseNumber(a[1]);
  // Counting asks for no buffer, so it works across processes.
  if (HWND list = control(dialog, id, L"SysListView32")) {
    say(std::to_wstring(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  } else if (HWND combo = control(dialog, id, L"ComboBox")) {
    say(std::to_wstring(::SendMessageW(combo, CB_GETCOUNT, 0, 0)));
  } else {
    say(L"no list " + a[1]);
    return 1;
  }
  return 0;
}

int pressVerb(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return 1;
  const int id = parseNumber(a[1]);
  if (!control(dialog, id, L"Button")) {
    say(L"no button " + a[1]);
    return 1;
  }
  click(dialog, id);
  return 0;
}

int answerVerb(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return 1;
  // Enter presses the default button, whatever its id.
  LRESULT byDefault = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(byDefault) != DC_HASDEFID) {
    say(L"no default button");
    return 1;
  }
  click(dialog, LOWORD(byDefault));
  return 0;
}

int closeVerb(const Arguments& a) {
  HWND dialog = dialogTitled(a[0]);
  if (!dialog) return 1;
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  return 0;
}

int shellVerb(const Arguments& a) {
  return shell(a[0], a[1]);
}

int holdVerb(const Arguments& a) {
  return hold(a[0], static_cast<DWORD>(parseNumber(a[1])));
}

int consoleVerb(const Arguments& a) {
  return inConsole(a);
}

struct Verb {
  const wchar_t* name;
  const wchar_t* arguments;  // as the usage shows them
  std::size_t least;         // how many it needs
  std::size_t most;          // and takes
  int (*run)(const Arguments&);
  const wchar_t* does;
};

constexpr std::size_t kAny = SIZE_MAX;

// Everything winpoke does, one verb a row.
constexpr Verb kVerbs[] = {
    {L"wait", L"TITLE [MS [CLASS]]", 1, 3, waitVerb,
     L"exit 0 once a visible top-level window of CLASS (#32770, a dialog) is titled TITLE"},
    {L"gone", L"TITLE [MS]", 1, 2, goneVerb, L"exit 0 once no such dialog is left"},
    {L"window", L"TITLE", 1, 1, windowVerb,
     L"each top-level window titled TITLE, any class: \"CLASS visible|hidden\"; 1 if none"},
    {L"top", L"", 0, kAny, topVerb, L"the visible dialogs: \"CLASS \\\"TITLE\\\"\""},
    {L"list", L"TITLE", 1, 1, listVerb, L"the dialog's controls: id, class, text"},
    {L"text", L"TITLE ID", 2, 2, textVerb, L"the text of control ID"},
    {L"items", L"TITLE ID", 2, 2, itemsVerb, L"how many entries list or combo box ID shows"},
    {L"set", L"TITLE ID TEXT", 3, 3, setVerb, L"puts TEXT into control ID"},
    {L"press", L"TITLE ID", 2, 2, pressVerb, L"clicks the button ID"},
    {L"answer", L"TITLE", 1, 1, answerVerb, L"clicks the default button (a box's OK)"},
    {L"close", L"TITLE", 1, 1, closeVerb, L"closes the dialog as its close box does"},
    {L"shell", L"VERB FILE", 2, 2, shellVerb,
     L"ShellExecuteEx VERB on FILE, as Explorer does; waits and exits with its status"},
    {L"hold", L"FILE SECONDS", 2, 2, holdVerb,
     L"keeps FILE open with no sharing at all (\"held\" once it is), then lets it go"},
    {L"console", L"EXE [ARG...]", 1, kAny, consoleVerb,
     L"runs EXE in a console of its own, as in a cmd.exe window: the console's input and "
     L"output code pages before and after (\"in 437 437 out 437 437\"), then each line the "
     L"console shows; exits with EXE's status"},
};

int usage() {
  for (const Verb& verb : kVerbs) {
    say(std::wstring(L"winpoke ") + verb.name + (*verb.arguments ? L" " : L"") + verb.arguments +
        L"\n    " + verb.does);
  }
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const Arguments arguments(argv + 2, argv + argc);
  for (const Verb& verb : kVerbs) {
    if (argv[1] != std::wstring(verb.name)) continue;
    if (arguments.size() < verb.least || arguments.size() > verb.most) return usage();
    return verb.run(arguments);
  }
  return usage();
}
