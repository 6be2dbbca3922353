// The desktop frame on Windows: Form1, a top-level window that is created
// hidden and never shown, with cmd1, the system's open-file dialog, and the
// system's message boxes.
#pragma once

#include <windows.h>

#include <string>

#include "frame/desktop.h"
#include "frame/program_design.h"

namespace bale {

// cmd1: keeps its filter list from design time, takes the flag word at run
// time and remembers the chosen name.
class OpenFileControl {
 public:
  explicit OpenFileControl(const std::string& filterList);

  void setFlags(std::uint32_t flags) { flags_ = flags; }
  void setFileName(std::wstring name) { fileName_ = std::move(name); }
  const std::wstring& fileName() const { return fileName_; }

  // Shows the dialog, owned by `owner`, and holds until it is closed. A
  // chosen file becomes the file name; a cancel leaves it as it was. Answers
  // the dialog's own error, 0 when there was none.
  unsigned long showOpen(HWND owner);

 private:
  std::wstring filters_;  // pairs, each part ended by a 0, the list by another
  std::uint32_t flags_ = 0;
  std::wstring fileName_;
};

// A box that cannot be shown (no desktop to show it on, say) becomes the
// line the plain path run of `command` writes on stderr.
class Win32Desktop : public Desktop {
 public:
  Win32Desktop(const ProgramDesign& design, const std::string& command);
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override;

  // Null when no window can be made: there is no desktop.
  HWND form() const { return form_; }

 protected:
  bool showBox(const std::string& text, const std::string& title) override;
  bool showInformation(const std::string& text, const std::string& title) override;

 private:
  HWND form_ = nullptr;
  OpenFileControl cmd1_;
};

// Whether this process's window station is one a user sees; not so for a
// service's, where a box would wait for nobody.
bool desktopIsSeen();

// The text of a UTF-8 string for a window, bytes that are not UTF-8 shown
// as replacement characters rather than lost.
std::wstring windowText(const std::string& utf8);

}  // namespace bale
