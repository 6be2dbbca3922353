/*
 * Shows the open-file dialog and message boxes on a Windows desktop, owned by one hidden window
 * that lives as long as its Win32Desktop. UTF-8 from the program becomes UTF-16 on the way in, and
 * a picked path becomes UTF-8 again on the way out. A pick sets the flags and clears the name
 * before the dialog is shown, and reads the name back only after it closes.
 */
#include "frame/win32/win32_desktop.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "files/win32/wide.h"

namespace bale {

namespace {

// The flag word goes to the dialog as it stands.
static_assert(dialog_flags::kReadOnly == OFN_READONLY &&
              dialog_flags::kHideReadOnly == OFN_HIDEREADONLY &&
              dialog_flags::kNoChangeDir == OFN_NOCHANGEDIR &&
              dialog_flags::kPathMustExist == OFN_PATHMUSTEXIST &&
              dialog_flags::kFileMustExist == OFN_FILEMUSTEXIST &&
              dialog_flags::kExplorer == OFN_EXPLORER && dialog_flags::kLongNames == OFN_LONGNAMES);

constexpr wchar_t kFormClass[] = L"BaleForm1";

// Gives null when the window cannot be made, so form_ may be null.
HWND createForm1() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = ::DefWindowProcW;
  form.hInstance = instance;
  form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.lpszClassName = kFormClass;
  ::RegisterClassExW(&form);  // a second desktop finds it registered
  // Never shown: it owns the dialog and the boxes, and nothing else.
  return ::CreateWindowExW(0, kFormClass, L"Form1", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
}

}  // namespace

// Bytes that widen refuses go through a lenient conversion instead: with flags 0, invalid UTF-8
// turns into U+FFFD rather than failing the call, so a message is still shown.
std::wstring windowText(const std::string& utf8) {
  if (std::optional<std::wstring> wide = widen(utf8)) return *wide;
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
  }
  return text;
}

// The dialog wants null-terminated strings closed by an empty one: "Cars|*.viv" becomes "Cars",
// null, "*.viv", null, null.
OpenFileControl::OpenFileControl(const std::string& filterList) {
  filters_ = windowText(filterList);
  for (wchar_t& c : filters_) {
    if (c == L'|') c = L'\0';
  }
  filters_ += L'\0';
  filters_ += L'\0';
}

// Returns 0 both after a choice and after a cancel, for which CommDlgExtendedError gives 0; only a
// choice changes fileName_. Any other value is the dialog's error code.
unsigned long OpenFileControl::showOpen(HWND owner) {
  // Room for the longest path the system can hand back, and for the name
  // set before, whatever its length.
  std::vector<wchar_t> name(std::max<std::size_t>(32768, fileName_.size() + 1), L'\0');
  // The buffer goes both ways: the dialog starts with the name in it and writes the chosen path
  // over it.
  std::copy(fileName_.begin(), fileName_.end(), name.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters_.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.Flags = flags_;
  if (::GetOpenFileNameW(&dialog)) {
    fileName_ = name.data();
    return 0;
  }
  return ::CommDlgExtendedError();
}

// A service usually runs on a window station that is not visible, where a dialog would wait for an
// answer nobody can give.
bool desktopIsSeen() {
  USEROBJECTFLAGS flags{};
  if (!::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   nullptr)) {
    return true;  // nothing known against it
  }
  return flags.dwFlags & WSF_VISIBLE;
}

Win32Desktop::Win32Desktop(const ProgramDesign& design, const std::string& command)
    : Desktop(command), form_(createForm1()), cmd1_(design.filterList) {}

Win32Desktop::~Win32Desktop() {
  // DestroyWindow works only on the thread that created the window, so this object must end on the
  // thread that made it.
  if (form_) ::DestroyWindow(form_);
}

Result<std::string> Win32Desktop::pickFile(std::uint32_t flagWord) {
  cmd1_.setFlags(flagWord);
  // A cancel leaves this empty name in place, and the empty path then returned means that nothing
  // was chosen.
  cmd1_.setFileName(L"");
  if (unsigned long error = cmd1_.showOpen(form_)) {
    return makeFailure(kPathFileAccess, {},
                       "the open-file dialog failed with " + std::to_string(error));
  }
  // A Windows file name may hold unpaired surrogates, which have no UTF-8 form. That is a failure,
  // as an empty path would pass for a cancel.
  std::optional<std::string> path = narrow(cmd1_.fileName());
  if (!path) return makeFailure(kBadFileName);
  return *path;
}

// Empties the calling thread's queue without waiting for further messages.
void Win32Desktop::pumpEvents() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Any answer of a box with one button is above 0; a box that could not be
// shown answers 0 (Wine: -1).
bool Win32Desktop::showBox(const std::string& text, const std::string& title) {
  return ::MessageBoxW(form_, windowText(text).c_str(), windowText(title).c_str(),
                       MB_OK | MB_ICONHAND) > 0;
}

bool Win32Desktop::showInformation(const std::string& text, const std::string& title) {
  return ::MessageBoxW(form_, windowText(text).c_str(), windowText(title).c_str(),
                       MB_OK | MB_ICONINFORMATION) > 0;
}

}  // namespace bale
