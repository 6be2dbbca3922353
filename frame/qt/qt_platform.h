// The desktop frame: the toolkit's application, Form1 with cmd1, the
// open-file dialog and message boxes.
#pragma once

#include <QApplication>
#include <memory>

#include "frame/desktop_platform.h"
#include "frame/qt/form1.h"

namespace bale {

class QtPlatform : public DesktopPlatform {
 public:
  explicit QtPlatform(const ProgramDesign& design);
  ~QtPlatform() override;

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override;

  Form1& form() { return *form_; }

 protected:
  // Always shown: the loader found a display for it, or it draws off screen.
  bool showBox(const std::string& text, const std::string& title) override;

 private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<Form1> form_;
};

}  // namespace bale
