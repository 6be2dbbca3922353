/*
 * Turns a design-time filter list into Qt name filters and runs the open-file dialog with them.
 * The constructor converts the list once, while showOpen reads the flags as they stand at the
 * call.
 */
#include "frame/qt/open_file_control.h"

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
  QFileDialog dialog(nullptr);
  dialog.setObjectName("openFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog behaves the same on every desktop and under test.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Keeps the bracketed patterns out of the user's sight, leaving the descriptions.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setFileMode(DialogOptions::of(flags_).fileMustExist ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
  dialog.setNameFilters(nameFilters_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Encoded as the file system takes names, so that the bytes can serve as a path.
  fileName_ = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace bale
