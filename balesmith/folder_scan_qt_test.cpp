// The probe's error box as a desktop user sees it: the real message box.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <filesystem>

#include "balesmith/balesmith_design.h"
#include "balesmith/folder_scan.h"
#include "frame/qt/qt_desktop.h"
#include "testing/scratch_folder.h"
#include "testing/when_modal.h"

namespace bale {
namespace {

using testing::ScratchFolder;
using testing::WhenModal;

// Points at a local of main, which sets it before the tests run.
QtDesktop* desktop = nullptr;

// What one box showed, copied out because the box is closed by the time the checks run.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool okButton = false;
};

// Two members are folders and cannot be opened as files; dash.fce is the only one that can.
TEST(ProbeBox, EachUnreadableMemberGetsOneCriticalBoxAndTheScanGoesOn) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "car.fce");
  std::filesystem::create_directory(folder.path() / "uk.tga");
  folder.write("dash.fce", "d");

  std::vector<SeenBox> seen;
  // Must be in place before the scan starts: a modal box holds the scan up until its button is
  // clicked.
  WhenModal<QMessageBox> eachBox(
      [&](QMessageBox* box) {
        // Read before the click below, which closes the box.
        seen.push_back({box->windowTitle(), box->text(), box->icon(),
                        static_cast<int>(box->buttons().size()),
                        box->standardButtons() == QMessageBox::Ok});
        box->button(QMessageBox::Ok)->click();
      },
      /*everyOne=*/true);

  // scanFolder joins prefix and name as they are, so the prefix has to bring its own "/".
  Result<FolderScan> scan =
      scanFolder(*desktop, folder.open(), folder.path().string() + "/", balesmithDesign().name);
  ASSERT_TRUE(scan.ok());
  ASSERT_EQ(scan->found.size(), 1u);
  // Slots count from 1, so 14 is catalogue()[13].
  EXPECT_EQ(scan->found.front().catalogueIndex, 14);
  EXPECT_EQ(scan->leftOut, 2);

  ASSERT_EQ(seen.size(), 2u);
  for (const SeenBox& box : seen) {
    EXPECT_EQ(box.title.toStdString(), balesmithDesign().name);
    EXPECT_EQ(box.text.toStdString(), "Error # 75 : Path/File access error");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(box.okButton);
  }
}

}  // namespace
}  // namespace bale

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The last argument, 0, leaves a value already in the environment alone. Qt reads the variable
  // when the application object is created, so it is set before the desktop is made.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bale::QtDesktop qt(bale::balesmithDesign());
  bale::desktop = &qt;
  return RUN_ALL_TESTS();
}
