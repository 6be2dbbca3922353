#include "frame/win32/win32_desktop.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "balesmith/balesmith_design.h"
#include "frame/source_pick.h"
#include "testing/scratch_folder.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;

const ProgramDesign kUnbaler = unbalerDesign();

HWND lastActedOn = nullptr;

// The hand of a person at the screen: waits for a top-level dialog with this
// title, then acts on it from its own thread while the program waits in the
// system's modal loop.
class Hand {
 public:
  Hand(const wchar_t* title, std::function<void(HWND)> act)
      : thread_([title, act = std::move(act), this] {
          for (int i = 0; i < 400; ++i) {
            HWND dialog = ::FindWindowW(L"#32770", title);
            // A dialog of an earlier pick may still be on its way out.
            if (dialog && ::IsWindowVisible(dialog) && dialog != lastActedOn) {
              lastActedOn = dialog;
              act(dialog);
              seen_ = true;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
          }
        }) {}
  ~Hand() {
    if (thread_.joinable()) thread_.join();
  }
  // Whether the dialog came up and was acted on.
  bool seen() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  std::thread thread_;
  bool seen_ = false;
};

std::wstring textOf(HWND window) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(window, text, 1024);
  return text;
}

// The control with this id and class, however deep the system nests it;
// any class when `className` is null.
HWND control(HWND dialog, int id, const wchar_t* className) {
  struct Search {
    int id;
    const wchar_t* className;
    HWND found = nullptr;
  } search{id, className};
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (::GetDlgCtrlID(child) != search->id) return TRUE;
        if (search->className && std::wstring(name) != search->className) return TRUE;
        search->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What a click on the button sends its dialog.
void press(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control(dialog, id, L"Button")));
}

TEST(Win32Frame, Form1IsHiddenAndCaptionedForm1) {
  Win32Desktop desktop(kUnbaler, "unbaler");
  ASSERT_NE(desktop.form(), nullptr);
  EXPECT_EQ(textOf(desktop.form()), L"Form1");
  EXPECT_FALSE(::IsWindowVisible(desktop.form()));
}

// A name typed and Open pressed: the file's full path, its folder entered;
// the "*.viv" pair is in force when the dialog opens.
TEST(Win32Frame, APickAnswersTheTypedFileAndACancelNothing) {
  ScratchFolder scratch;
  scratch.write("car.viv", "BIGF");
  const std::wstring typed = (scratch.path() / "car.viv").wstring();
  std::wstring filterShown;
  Win32Desktop desktop(kUnbaler, "unbaler");
  {
    Hand hand(L"Open", [&](HWND dialog) {
      HWND types = control(dialog, 0x470, L"ComboBox");
      LRESULT chosen = ::SendMessageW(types, CB_GETCURSEL, 0, 0);
      wchar_t shown[256] = {};
      if (chosen != CB_ERR)
        ::SendMessageW(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(shown));
      filterShown = shown;
      ::SendMessageW(control(dialog, 0x47C, L"Edit"), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(typed.c_str()));
      press(dialog, IDOK);
    });
    Result<SourcePick> pick = pickSource(desktop, kUnbaler.flagWord);
    ASSERT_TRUE(hand.seen()) << "no dialog came up";
    ASSERT_TRUE(pick.ok()) << failureReport(pick.failure());
    EXPECT_EQ(std::filesystem::path(pick->path), scratch.path() / "car.viv");
    EXPECT_EQ(std::filesystem::current_path(), scratch.path());
  }
  EXPECT_EQ(filterShown, L"*.viv");
  {
    Hand hand(L"Open", [](HWND dialog) { press(dialog, IDCANCEL); });
    Result<std::string> picked = desktop.pickFile(kUnbaler.flagWord);
    ASSERT_TRUE(hand.seen());
    ASSERT_TRUE(picked.ok());
    EXPECT_EQ(picked.value(), "");
  }
  EXPECT_FALSE(::IsWindowVisible(desktop.form()));
}

// A box with the text and title given, the critical icon and one OK button.
TEST(Win32Frame, AnErrorBoxShowsItsTextUnderItsTitle) {
  Win32Desktop desktop(kUnbaler, "unbaler");
  std::wstring text;
  bool icon = false;
  int buttons = 0;
  Hand hand(L"Unbaler", [&](HWND box) {
    text = textOf(control(box, 0xFFFF, L"Static"));
    icon = control(box, 0x440, L"Static") != nullptr;
    for (HWND child = ::FindWindowExW(box, nullptr, L"Button", nullptr); child;
         child = ::FindWindowExW(box, child, L"Button", nullptr)) {
      ++buttons;
    }
    press(box, IDOK);
  });
  desktop.errorBox("Error # 52 : Bad file name or number", "Unbaler", "..\\x");
  ASSERT_TRUE(hand.seen());
  EXPECT_EQ(text, L"Error # 52 : Bad file name or number");
  EXPECT_TRUE(icon);
  EXPECT_EQ(buttons, 1);
}

// A run given its path that did nothing says so in a box of its own kind.
// (That a run after the dialog shows none is the shared desktop's rule.)
TEST(Win32Frame, NothingDoneShowsAnInformationBoxForARunGivenItsPath) {
  Win32Desktop desktop(balesmithDesign(), "balesmith");
  desktop.startedWithPath();
  std::wstring text;
  int buttons = 0;
  Hand hand(L"Balesmith", [&](HWND box) {
    text = textOf(control(box, 0xFFFF, L"Static"));
    for (HWND child = ::FindWindowExW(box, nullptr, L"Button", nullptr); child;
         child = ::FindWindowExW(box, child, L"Button", nullptr)) {
      ++buttons;
    }
    press(box, IDOK);
  });
  desktop.nothingDone("no catalogue member in C:\\cars\\; no archive written", "Balesmith");
  ASSERT_TRUE(hand.seen());
  EXPECT_EQ(text, L"no catalogue member in C:\\cars\\; no archive written");
  EXPECT_EQ(buttons, 1);
}

// A box that cannot be shown, its owner gone: the line a plain path run
// writes takes its place, so that the failure is not lost.
TEST(Win32Frame, WhatNoBoxCanShowGoesToStandardError) {
  Win32Desktop desktop(kUnbaler, "unbaler");
  ASSERT_TRUE(::DestroyWindow(desktop.form()));
  std::ostringstream lines;
  std::streambuf* standardError = std::cerr.rdbuf(lines.rdbuf());
  Failure failure = makeFailure(kBadFileName, "..\\x");
  failure.source = "Unbaler";
  desktop.reportFailure(failure);
  desktop.errorBox("Error # 75 : Path/File access error", "Balesmith", "dash.fce");
  std::cerr.rdbuf(standardError);
  EXPECT_EQ(lines.str(),
            "unbaler: Error # 52 : Bad file name or number: ..\\\\x\n"
            "unbaler: Error # 75 : Path/File access error: dash.fce\n");
}

}  // namespace
}  // namespace bale
