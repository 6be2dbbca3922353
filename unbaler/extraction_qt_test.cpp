// The extraction run on the desktop frame, with the real open-file dialog:
// what a user sees from the pick to the last member.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "frame/qt/qt_desktop.h"
#include "frame/source_pick.h"
#include "testing/scratch_folder.h"
#include "testing/test_archive.h"
#include "testing/when_modal.h"
#include "unbaler/extraction_run.h"
#include "unbaler/unbaler_design.h"

namespace bale {
namespace {

using testing::ScratchFolder;
using testing::WhenModal;

// Null until main points it at its own local, which outlives the test run.
QtDesktop* desktop = nullptr;

// The dialog's pick, then the run on it, as the frame makes them.
Status extractPicked() {
  BALE_ASSIGN_OR_RETURN(SourcePick source, pickSource(*desktop, unbalerDesign().flagWord));
  // A cancelled dialog counts as success, and returning here keeps runExtraction from
  // dereferencing the folder of a pick that was never made.
  if (!source.chosen()) return {};
  return runExtraction(source, *desktop);
}

class ExtractionOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("car.viv", testing::twoMemberArchive());
    // Starting away from the archive makes a member written relative to the current directory show
    // up in elsewhere.
    std::filesystem::current_path(elsewhere.path());
  }
  ScratchFolder folder;
  ScratchFolder elsewhere;
};

TEST_F(ExtractionOnTheDesktop, APickedArchiveIsTakenApartBesideItself) {
  // Must exist before extractPicked, which does not return until the dialog is answered.
  WhenModal<QFileDialog> user([&](QFileDialog* dialog) {
    // This is the object name inside Qt's own file dialog; a native one has no such child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QTest::keyClicks(name, QString::fromStdString(folder / "car.viv"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  Status status = extractPicked();
  ASSERT_TRUE(status.ok()) << failureReport(status.failure());
  std::string archive = testing::twoMemberArchive();
  // The first member's 100 bytes start at offset 49, so the second's 2000 start at 49 + 100 = 149.
  EXPECT_EQ(folder.read("carp.txt"), archive.substr(49, 100));
  EXPECT_EQ(folder.read("car.fce"), archive.substr(149, 2000));
  EXPECT_EQ(std::filesystem::current_path(), folder.path());
  EXPECT_TRUE(elsewhere.list().empty());
}

TEST_F(ExtractionOnTheDesktop, ACancelWritesNothingAnywhere) {
  WhenModal<QFileDialog> user([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_TRUE(extractPicked().ok());
  EXPECT_EQ(folder.list(), std::vector<std::string>{"car.viv"});
  EXPECT_TRUE(elsewhere.list().empty());
  // Only a completed pick moves the process into the archive's folder.
  EXPECT_EQ(std::filesystem::current_path(), elsewhere.path());
}

}  // namespace
}  // namespace bale

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt reads this when the application is constructed, so it comes before qt; the 0 keeps a
  // platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bale::QtDesktop qt(bale::unbalerDesign());
  bale::desktop = &qt;
  return RUN_ALL_TESTS();
}
