// The desktop frame: the toolkit's application, Form1 with cmd1, the
// open-file dialog and message boxes.
#pragma once

#include <QApplication>
#include <memory>

#include "frame/platform.h"
#include "frame/qt/form1.h"

namespace bale {

class QtPlatform : public Platform {
 public:
  explicit QtPlatform(const ProgramDesign& design);
  ~QtPlatform() override;

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override;
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override;
  void reportFailure(const Failure& failure) override;
  void note(const std::string&) override {}

  Form1& form() { return *form_; }

 private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<Form1> form_;
};

}  // namespace bale
