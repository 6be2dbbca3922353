// A desktop run on a path given in advance, as a file manager's "Open with"
// starts one: no dialog, but boxes and reports as on the desktop.
#pragma once

#include <memory>
#include <string>

#include "frame/platform.h"

namespace bale {

class GivenPathPlatform : public Platform {
 public:
  GivenPathPlatform(std::unique_ptr<Platform> desktop, std::string path)
      : desktop_(std::move(desktop)), path_(std::move(path)) {}

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override { desktop_->pumpEvents(); }
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override {
    desktop_->errorBox(text, title, subject);
  }
  void reportFailure(const Failure& failure) override { desktop_->reportFailure(failure); }
  void note(const std::string& text) override { desktop_->note(text); }

 private:
  std::unique_ptr<Platform> desktop_;
  std::string path_;
};

}  // namespace bale
