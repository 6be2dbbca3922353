// Form1: each program's one window object, created hidden and never shown;
// it carries only the dialog control cmd1.
#pragma once

#include <QWidget>
#include <string>

#include "frame/qt/open_file_control.h"

namespace bale {

class Form1 : public QWidget {
 public:
  explicit Form1(const std::string& filterList);

  OpenFileControl& cmd1() { return *cmd1_; }

 private:
  OpenFileControl* cmd1_;
};

}  // namespace bale
