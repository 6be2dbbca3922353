// cmd1: the open-file dialog control. It keeps its filter list from design
// time, takes the flag word at run time and remembers the chosen name.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>

namespace bale {

class OpenFileControl : public QWidget {
 public:
  OpenFileControl(const std::string& filterList, QWidget* parent);

  void setFlags(std::uint32_t flags) { flags_ = flags; }
  std::uint32_t flags() const { return flags_; }
  void setFileName(const std::string& name) { fileName_ = name; }
  const std::string& fileName() const { return fileName_; }

  // The filter pairs as the dialog offers them, in their order.
  const QStringList& nameFilters() const { return nameFilters_; }

  // Shows the dialog and holds until it is closed. A chosen file becomes the
  // file name; a cancel leaves the file name as it was.
  void showOpen();

 private:
  QStringList nameFilters_;
  std::uint32_t flags_ = 0;
  std::string fileName_;
};

// "description|pattern|..." as dialog name filters. On this host "*.*" means
// every file, and patterns match in any letter case.
QStringList nameFiltersFromList(const std::string& filterList);

}  // namespace bale
