// The desktop frame: the toolkit's application, Form1 with cmd1, the
// open-file dialog and message boxes.
#pragma once

#include <QApplication>
#include <memory>

#include "frame/desktop.h"
#include "frame/program_design.h"
#include "frame/qt/form1.h"

namespace bale {

class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(const ProgramDesign& design);
  ~QtDesktop() override;

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override;

  Form1& form() { return *form_; }

 protected:
  // Always shown: the loader found a display for it, or it draws off screen.
  bool showBox(const std::string& text, const std::string& title) override;
  bool showInformation(const std::string& text, const std::string& title) override;

 private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<Form1> form_;
};

}  // namespace bale
