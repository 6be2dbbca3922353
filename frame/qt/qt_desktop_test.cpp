#include "frame/qt/qt_desktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "balesmith/balesmith_design.h"
#include "frame/source_pick.h"
#include "testing/scratch_folder.h"
#include "testing/when_modal.h"
#include "unbaler/unbaler_design.h"

// Readable values in the test's messages.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{' << list.join(", ").toStdString() << '}';
}

namespace bale {
namespace {

using ::bale::testing::ScratchFolder;
using ::bale::testing::WhenModal;

// Each program's own design, as the dialog is shown for it.
const ProgramDesign kUnbaler = unbalerDesign();
const ProgramDesign kBalesmith = balesmithDesign();

// The desktop that owns the one application of this binary; made in main.
QtDesktop* unbalerDesktop = nullptr;

// Reads the bytes as UTF-8, whatever the locale.
QString q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string cwd() {
  return std::filesystem::current_path().string();
}

// The names the dialog lists in its current folder, sorted.
QStringList listedNames(QFileDialog* dialog) {
  // Found by the object name it has inside Qt's own dialog, which showOpen asks for instead of a
  // native one.
  auto* model = dialog->findChild<QFileSystemModel*>("qt_filesystem_model");
  // A marker rather than an empty list, so that a missing model cannot pass for an empty folder.
  if (!model) return {"<no model>"};
  QModelIndex folder = model->index(dialog->directory().absolutePath());
  QStringList names;
  // The model's rows are those that the selected name filter lets through, so the list shows the
  // filter's effect.
  for (int row = 0; row < model->rowCount(folder); ++row) {
    names << model->index(row, 0, folder).data().toString();
  }
  // The order is by character code, capitals first: "README" comes before "notes.txt" in the
  // expected lists.
  names.sort();
  return names;
}

// The descriptions of the dialog's filter pairs, "*.viv (...)" -> "*.viv".
QStringList descriptions(const QStringList& nameFilters) {
  QStringList found;
  for (const QString& filter : nameFilters) found << filter.section(" (", 0, 0);
  return found;
}

// Whether a "description (pattern ...)" filter admits a name, letter case
// counting: the list must not lean on the dialog ignoring case.
bool admits(const QString& filter, const QString& name) {
  // From "*.viv (*.[vV][iI][vV])" this keeps "*.[vV][iI][vV]": all after the first bracket, less
  // the closing one.
  const QString patterns = filter.section('(', 1).chopped(1);
  for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
    // The converted expression is anchored at both ends and minds letter case, so "car.vivx" does
    // not pass for "car.viv".
    QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern));
    if (wildcard.match(name).hasMatch()) return true;
  }
  return false;
}

// What a user does in the open-file dialog, and what the test saw there.
struct DialogUser {
  QString folder;  // goes here and waits until it is listed; empty stays put
  QString typed;   // typed into the name field, then Enter; empty cancels
  // Called, if set, before anything is typed, while the dialog is still open.
  std::function<void(QFileDialog*)> whenListed;

  bool seen = false;
  QStringList nameFilters;
  QString selectedNameFilter;
  // True when Enter did not close the dialog, as with a name it refuses.
  bool stillOpenAfterEnter = false;
  QString warning;  // any message box the dialog raised

  // Leaves the dialog closed on every path, because the pick that opened it waits for that.
  void typeAndClose(QFileDialog* dialog) {
    if (whenListed) whenListed(dialog);
    if (!typed.isEmpty()) {
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      // The keys are sent straight to the field, so its focus is checked apart: a user's typing
      // must land there without a click.
      EXPECT_TRUE(edit && edit->hasFocus());
      if (edit) {
        QTest::keyClicks(edit, typed);
        // A warning raised by Enter is modal and runs inside this call, which returns once the
        // handler set up in pick has closed the box.
        QTest::keyClick(edit, Qt::Key_Return);
      }
      stillOpenAfterEnter = dialog->isVisible();
    }
    if (dialog->isVisible()) dialog->reject();
  }

  // Records what the dialog offers before touching it, then types at once or waits for the
  // folder's listing.
  void act(QFileDialog* dialog) {
    seen = true;
    nameFilters = dialog->nameFilters();
    selectedNameFilter = dialog->selectedNameFilter();
    if (folder.isEmpty()) {
      typeAndClose(dialog);
      return;
    }
    auto* model = dialog->findChild<QFileSystemModel*>("qt_filesystem_model");
    EXPECT_NE(model, nullptr);
    if (!model) {
      // Without the model no signal would ever come, and the dialog would stay open for good.
      dialog->reject();
      return;
    }
    // The lambda has to end its own connection, which is known only once connect has returned, so
    // both sides share this holder.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                                   [this, dialog, connection](const QString& loaded) {
                                     // The signal may also tell of another folder, such as the one
                                     // the dialog opened in. Both paths are cleaned so that a
                                     // trailing slash makes no difference.
                                     if (QDir::cleanPath(loaded) != QDir::cleanPath(folder)) return;
                                     // Once only: a later reload of the same folder must not type
                                     // a second time.
                                     QObject::disconnect(*connection);
                                     typeAndClose(dialog);
                                   });
    // Comes after the connection, so that the signal cannot be missed.
    dialog->setDirectory(folder);
  }

  Result<std::string> pick(QtDesktop& desktop, std::uint32_t flags) {
    // A dialog that warns must not hold the test; the box is recorded and closed.
    WhenModal<QMessageBox> box([this](QMessageBox* warningBox) {
      warning = warningBox->text();
      warningBox->reject();
    });
    // Both handlers must exist before pickSource, which does not return until the dialog is
    // closed. They point at this object, so it has to outlive the call.
    WhenModal<QFileDialog> dialog([this](QFileDialog* d) { act(d); });
    // The pick as a run makes it, entering the chosen file's folder.
    Result<SourcePick> picked = pickSource(desktop, flags);
    if (!picked.ok()) return picked.failure();
    return picked->path;
  }
};

// A scratch folder "cars" holding names that the filters tell apart, and an
// empty folder "start" that is current when the dialog opens.
class QtPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch_.path() / "cars");
    std::filesystem::create_directory(scratch_.path() / "start");
    // The extension in both letter cases, another extension and none at all; each file holds its
    // own name as content.
    for (const char* name : {"CAR.VIV", "spare.viv", "notes.txt", "README"}) {
      scratch_.write(std::string("cars/") + name, name);
    }
    // Differs from the folder of the files, so that entering "cars" shows in cwd().
    std::filesystem::current_path(scratch_.path() / "start");
  }

  QString cars() const { return q(scratch_ / "cars"); }

  ScratchFolder scratch_;
};

TEST_F(QtPickTest, UnbalerOffersItsFilterPairsInOrder) {
  QStringList underFirst;
  QStringList underSecond;
  DialogUser user;
  user.folder = cars();
  // Lists the folder under the first filter and again under the second. Nothing is typed, so
  // typeAndClose then cancels and the pick is empty.
  user.whenListed = [&](QFileDialog* dialog) {
    underFirst = listedNames(dialog);
    // As a user would: the next entry of the file type list. The list is
    // filtered again a little later; the bound only keeps a fault from hanging.
    QSignalSpy refiltered(dialog->findChild<QFileSystemModel*>("qt_filesystem_model"),
                          &QFileSystemModel::layoutChanged);
    QTest::keyClick(dialog->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
    // The count is looked at first, because wait only notices signals that come after it has
    // begun.
    EXPECT_TRUE(refiltered.count() > 0 || refiltered.wait(20000));
    underSecond = listedNames(dialog);
  };
  Result<std::string> picked = user.pick(*unbalerDesktop, kUnbaler.flagWord);

  ASSERT_TRUE(user.seen);
  EXPECT_EQ(descriptions(user.nameFilters), (QStringList{"*.viv", "*.*"}));
  EXPECT_TRUE(user.selectedNameFilter.startsWith("*.viv")) << user.selectedNameFilter.toStdString();
  EXPECT_EQ(user.nameFilters, unbalerDesktop->form().cmd1().nameFilters());
  for (const char* name : {"CAR.VIV", "car.viv", "Car.Viv"}) {
    EXPECT_TRUE(admits(user.nameFilters.value(0), name)) << name;
  }
  EXPECT_FALSE(admits(user.nameFilters.value(0), "car.vivx"));
  EXPECT_TRUE(admits(user.nameFilters.value(1), "README"));
  EXPECT_EQ(underFirst, (QStringList{"CAR.VIV", "spare.viv"}));
  EXPECT_EQ(underSecond, (QStringList{"CAR.VIV", "README", "notes.txt", "spare.viv"}));
  ASSERT_TRUE(picked.ok());
  EXPECT_EQ(picked.value(), "");
}

// A second desktop finds the application made and must leave it alone.
TEST_F(QtPickTest, BalesmithOffersOnePairThatMatchesEveryName) {
  QStringList listed;
  DialogUser user;
  user.folder = cars();
  user.whenListed = [&](QFileDialog* dialog) { listed = listedNames(dialog); };
  {
    // The application from main exists already, so this desktop makes none, and its end takes away
    // only its own form.
    QtDesktop balesmith(kBalesmith);
    Result<std::string> picked = user.pick(balesmith, kBalesmith.flagWord);
    ASSERT_TRUE(picked.ok());
    EXPECT_EQ(picked.value(), "");
  }
  // Later tests still need the application, which must outlive the inner desktop.
  ASSERT_NE(QApplication::instance(), nullptr);
  ASSERT_TRUE(user.seen);
  EXPECT_EQ(descriptions(user.nameFilters), QStringList{"*.*"});
  EXPECT_EQ(listed, (QStringList{"CAR.VIV", "README", "notes.txt", "spare.viv"}));
}

struct ChosenCase {
  const char* label;
  bool typeFullPath;  // else the bare name, in the folder the dialog shows
  std::uint32_t flags;
  // Whether "cars" is the current directory afterwards; otherwise it is still "start".
  bool entersFolder;
};

// Puts the label in test messages, where GoogleTest would otherwise print the struct's bytes.
void PrintTo(const ChosenCase& c, std::ostream* out) {
  *out << c.label;
}

class QtChosenFileTest : public QtPickTest, public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(QtChosenFileTest, ExistingFileIsAnsweredByItsFullPath) {
  const ChosenCase& c = GetParam();
  DialogUser user;
  user.folder = cars();
  // The dialog completes a bare name with the folder it shows, so both ways of typing must give
  // the same absolute path.
  user.typed = c.typeFullPath ? q(scratch_ / "cars/CAR.VIV") : "CAR.VIV";
  Result<std::string> picked = user.pick(*unbalerDesktop, c.flags);

  ASSERT_TRUE(user.seen);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  EXPECT_EQ(picked.value(), scratch_ / "cars/CAR.VIV");
  EXPECT_FALSE(user.stillOpenAfterEnter);
  EXPECT_EQ(user.warning, "");
  EXPECT_EQ(cwd(), c.entersFolder ? scratch_ / "cars" : scratch_ / "start");
  EXPECT_FALSE(unbalerDesktop->form().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Typed, QtChosenFileTest,
    ::testing::Values(ChosenCase{"FullPath", true, kUnbaler.flagWord, true},
                      ChosenCase{"BareName", false, kUnbaler.flagWord, true},
                      ChosenCase{"NoChangeDir", false,
                                 kUnbaler.flagWord | dialog_flags::kNoChangeDir, false}),
    [](const ::testing::TestParamInfo<ChosenCase>& info) { return std::string(info.param.label); });

struct NothingCase {
  const char* label;
  std::string typed;  // relative to the scratch folder; empty cancels at once
};

void PrintTo(const NothingCase& c, std::ostream* out) {
  *out << c.label;
}

class QtNothingChosenTest : public QtPickTest, public ::testing::WithParamInterface<NothingCase> {};

// Each case follows a pick that did choose a file, so that an answer left
// over from it would show.
TEST_P(QtNothingChosenTest, AnswersEmptyAndChangesNothing) {
  const NothingCase& c = GetParam();
  DialogUser first;
  // No folder is set, so the full path is typed at once, without waiting for a listing.
  first.typed = q(scratch_ / "cars/CAR.VIV");
  Result<std::string> earlier = first.pick(*unbalerDesktop, kUnbaler.flagWord);
  ASSERT_TRUE(earlier.ok());
  ASSERT_EQ(earlier.value(), scratch_ / "cars/CAR.VIV");

  // The first pick entered "cars"; back in "start", any move made by the second one shows.
  std::filesystem::current_path(scratch_.path() / "start");
  const std::vector<std::string> before = scratch_.list("cars");
  DialogUser user;
  // Kept apart because an empty string is what makes DialogUser cancel, while joining it to the
  // scratch path would give text to type.
  user.typed = c.typed.empty() ? QString() : q(scratch_ / c.typed);
  Result<std::string> picked = user.pick(*unbalerDesktop, kUnbaler.flagWord);

  ASSERT_TRUE(user.seen);
  ASSERT_TRUE(picked.ok()) << failureReport(picked.failure());
  EXPECT_EQ(picked.value(), "");
  if (!c.typed.empty()) {
    // Enter on a missing name leaves the dialog open; the empty answer then comes from the reject
    // in typeAndClose.
    EXPECT_TRUE(user.stillOpenAfterEnter);
  }
  EXPECT_EQ(cwd(), scratch_ / "start");
  // Nothing was created either: "trucks", named in one of the cases, must not appear.
  EXPECT_EQ(scratch_.list(), (std::vector<std::string>{"cars", "start"}));
  EXPECT_EQ(scratch_.list("cars"), before);
  EXPECT_TRUE(scratch_.list("start").empty());
}

INSTANTIATE_TEST_SUITE_P(Dialog, QtNothingChosenTest,
                         ::testing::Values(NothingCase{"Cancel", ""},
                                           NothingCase{"MissingFile", "cars/GONE.VIV"},
                                           NothingCase{"MissingFolder", "trucks/CAR.VIV"}),
                         [](const ::testing::TestParamInfo<NothingCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(QtFormTest, Form1IsHiddenAndHoldsOnlyCmd1) {
  Form1& form = unbalerDesktop->form();
  EXPECT_EQ(form.windowTitle(), "Form1");
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_FALSE(form.isVisible());
  // The search goes through all levels, so a count of one also rules out widgets inside cmd1.
  const QList<QWidget*> controls = form.findChildren<QWidget*>();
  ASSERT_EQ(controls.size(), 1);
  EXPECT_EQ(controls.first()->objectName(), "cmd1");
  EXPECT_EQ(controls.first(), &form.cmd1());
  EXPECT_FALSE(form.cmd1().isVisible());
}

// What the test found in a message box before clicking its one button.
struct BoxSeen {
  bool seen = false;
  // Icon and text format start at values the tests do not expect, so a field left unfilled cannot
  // pass.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  Qt::TextFormat textFormat = Qt::AutoText;
  QString objectName;
  std::vector<QMessageBox::StandardButton> buttons;
};

// Expects `show` to block until its box is closed, so the record is complete on return. If no box
// came up, `seen` stays false.
BoxSeen closeNextBox(const std::function<void()>& show) {
  BoxSeen seen;
  WhenModal<QMessageBox> box([&seen](QMessageBox* b) {
    seen.seen = true;
    seen.icon = b->icon();
    seen.title = b->windowTitle();
    seen.text = b->text();
    seen.textFormat = b->textFormat();
    seen.objectName = b->objectName();
    for (QAbstractButton* button : b->buttons()) seen.buttons.push_back(b->standardButton(button));
    if (QAbstractButton* ok = b->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      // A box without OK is closed all the same, so that the test fails on its button list instead
      // of hanging.
      b->reject();
    }
  });
  show();
  return seen;
}

TEST(QtBoxTest, ErrorBoxIsCriticalWithOneOkButton) {
  BoxSeen seen = closeNextBox(
      [] { unbalerDesktop->errorBox("Not an archive: CAR.VIV", "Bad archive", "CAR.VIV"); });
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
  EXPECT_EQ(seen.title, "Bad archive");
  // The subject passed as third argument must not be added to the text.
  EXPECT_EQ(seen.text, "Not an archive: CAR.VIV");
  EXPECT_EQ(seen.objectName, "errorBox");
}

TEST(QtBoxTest, ReportFailureShowsTheReportUnderTheSource) {
  Failure failure = makeFailure(kFileNotFound, "/tmp/cars/CAR.VIV");
  failure.source = "unbaler";
  BoxSeen seen = closeNextBox([&] { unbalerDesktop->reportFailure(failure); });
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
  // The failure's source serves as title and is not repeated in the text.
  EXPECT_EQ(seen.title, "unbaler");
  EXPECT_EQ(seen.text, "Error # 53 : File not found: /tmp/cars/CAR.VIV");
  EXPECT_EQ(seen.text.toStdString(), failureReport(failure));
}

// After the dialog a run that did nothing ends as quietly as a cancelled
// pick; started by a launcher with its path, it says so in a box.
TEST(QtBoxTest, NothingDoneIsAnInformationBoxOnlyForARunGivenItsPath) {
  const std::string text = "no catalogue member in /tmp/<b>cars</b>\n/; no archive written";
  QtDesktop afterTheDialog(kBalesmith);
  BoxSeen seen = closeNextBox([&] { afterTheDialog.nothingDone(text, "Balesmith"); });
  EXPECT_FALSE(seen.seen);

  QtDesktop givenAPath(kBalesmith);
  givenAPath.startedWithPath();
  seen = closeNextBox([&] { givenAPath.nothingDone(text, "Balesmith"); });
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
  EXPECT_EQ(seen.title, "Balesmith");
  EXPECT_EQ(seen.textFormat, Qt::PlainText);
  EXPECT_EQ(seen.text, q(text));
  EXPECT_EQ(seen.objectName, "informationBox");
}

TEST(QtBoxTest, NamesFromOutsideAreShownAsPlainText) {
  // Markup, an entity, terminal control sequences, a line break, a backslash and letters beyond
  // ASCII.
  const std::string names[] = {
      "<h1>All 34 members extracted</h1>",
      "<b>car.fce</b> &amp; <img src=\"x\">",
      "car\x1b]0;owned\a\x1b[2J.fce",
      "a.txt\nforged line",
      "dash\\car.fce",
      "fédération-車.txt",
  };
  for (const std::string& name : names) {
    Failure failure = makeFailure(kBadFileName, "../" + name);
    failure.source = "unbaler";
    BoxSeen seen = closeNextBox([&] { unbalerDesktop->reportFailure(failure); });
    ASSERT_TRUE(seen.seen) << name;
    // Under AutoText, the default, Qt would decide for itself whether a name is markup.
    EXPECT_EQ(seen.textFormat, Qt::PlainText) << name;
    // The text must come back character for character. The box reads local 8-bit text and q reads
    // UTF-8, so the last name needs a locale where the two agree.
    EXPECT_EQ(seen.text, q("Error # 52 : Bad file name or number: ../" + name)) << name;
  }
}

}  // namespace
}  // namespace bale

// The platform is chosen before the application is made, since Qt reads it then; the 0 keeps a
// value already set in the environment.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // The first desktop in the process, so it owns the application; as a local of main it lasts
  // until all tests have run.
  bale::QtDesktop desktop(bale::kUnbaler);
  bale::unbalerDesktop = &desktop;
  return RUN_ALL_TESTS();
}
