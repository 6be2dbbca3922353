#include "frame/qt/open_file_control.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileDialog>

#include "frame/program_design.h"

namespace bale {

namespace {

// Each cased letter becomes a set of both its forms: "*.viv" gives "*.[vV][iI][vV]".
QString caseFreePattern(const QString& pattern) {
  if (pattern == "*.*") return "*";
  QString free;
  for (QChar c : pattern) {
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      free += '[' + QString(c.toLower()) + QString(c.toUpper()) + ']';
    } else {
      free += c;
    }
  }
  return free;
}

// Where Qt takes the XDG desktop portal for the desktop's dialogs: asked
// for, or inside a sandbox, as its platform theme chooses.
bool portalTheme() {
  const QString theme = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
  return theme.contains("xdgdesktopportal") || theme == "flatpak" || theme == "snap" ||
         QFile::exists("/.flatpak-info") || qEnvironmentVariableIsSet("SNAP");
}

// Qt's portal theme asks the portal for its version as the application
// starts and shows Qt's own dialog until the answer is in, which a run that
// asks for its file at once would never see. A call of our own, answered
// after that one on the same bus, lets its answer in first.
void awaitPortal() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                    "/org/freedesktop/portal/desktop",
                                                    "org.freedesktop.DBus.Properties", "Get");
  ask << "org.freedesktop.portal.FileChooser"
      << "version";
  bus.call(ask, QDBus::Block, 5000);
  QCoreApplication::processEvents();
}

}  // namespace

QStringList nameFiltersFromList(const std::string& filterList) {
  QStringList parts = QString::fromLocal8Bit(filterList).split('|');
  QStringList filters;
  // Takes the parts in pairs; a last description without a pattern is dropped, so "a|*.x|b" gives
  // one filter.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << caseFreePattern(pattern.trimmed());
    }
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

OpenFileControl::OpenFileControl(const std::string& filterList, QWidget* parent)
    : QWidget(parent), nameFilters_(nameFiltersFromList(filterList)) {
  setObjectName("cmd1");
  hide();
}

void OpenFileControl::showOpen() {
  static const bool portal = portalTheme();
  if (portal) awaitPortal();
  QFileDialog dialog(nullptr);
  dialog.setObjectName("openFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The desktop's own chooser where its platform theme offers one (GTK's,
  // KDE's, the portal's), else Qt's own; the filters and the mode reach
  // either. Qt's hides the patterns behind the descriptions.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setFileMode(DialogOptions::of(flags_).fileMustExist ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
  dialog.setNameFilters(nameFilters_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  fileName_ = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace bale
