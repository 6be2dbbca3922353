/*
 * Puts one hidden form and one application behind the pick and box calls, each of which blocks in
 * a modal loop until the user closes the window. The constructor makes the application before the
 * form, since Qt allows no widget without one. Picks share the form's control, so its state
 * carries over from one to the next.
 */
#include "frame/qt/qt_desktop.h"

#include <QMessageBox>

namespace bale {

namespace {

// The application keeps references to these for its whole life.
int applicationArgc = 1;
char applicationName[] = "baletools";
char* applicationArgv[] = {applicationName, nullptr};

void showModal(QMessageBox::Icon icon, const char* objectName, const std::string& text,
               const std::string& title) {
  QMessageBox box(icon, QString::fromLocal8Bit(title), QString(), QMessageBox::Ok);
  box.setObjectName(objectName);
  // The text holds names from outside; markup in them is shown, not rendered.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromLocal8Bit(text));
  box.exec();
}

}  // namespace

QtDesktop::QtDesktop(const ProgramDesign& design) {
  // A second desktop in the process finds an application and leaves application_ null, so its
  // destructor ends only its own form.
  if (!QApplication::instance()) {
    application_ = std::make_unique<QApplication>(applicationArgc, applicationArgv);
  }
  QApplication::setApplicationName(QString::fromStdString(design.name));
  // Otherwise closing a dialog, often the only visible window, would ask the application to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  form_ = std::make_unique<Form1>(design.filterList);
}

QtDesktop::~QtDesktop() {
  // Widgets must go before the application they live in.
  form_.reset();
  application_.reset();
}

Result<std::string> QtDesktop::pickFile(std::uint32_t flagWord) {
  OpenFileControl& cmd1 = form_->cmd1();
  cmd1.setFlags(flagWord);
  // A cancel keeps the control's old name; cleared first, it answers "" even after an earlier pick
  // chose a file.
  cmd1.setFileName("");
  cmd1.showOpen();
  return cmd1.fileName();
}

void QtDesktop::pumpEvents() {
  QCoreApplication::processEvents();
}

bool QtDesktop::showBox(const std::string& text, const std::string& title) {
  showModal(QMessageBox::Critical, "errorBox", text, title);
  return true;
}

bool QtDesktop::showInformation(const std::string& text, const std::string& title) {
  showModal(QMessageBox::Information, "informationBox", text, title);
  return true;
}

}  // namespace bale
