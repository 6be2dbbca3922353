// What every desktop frame does alike: a failure is reported in a box under
// its source's name, a remark for a terminal shows nothing, and a box that
// cannot be shown becomes the line the plain path run writes, so that the
// failure is not lost. Each host shows its own dialog and boxes.
#pragma once

#include <optional>
#include <string>

#include "frame/console_platform.h"
#include "frame/platform.h"

namespace bale {

class DesktopPlatform : public Platform {
 public:
  // For a host whose boxes are always shown.
  DesktopPlatform() = default;
  // `command` names the lines a box that cannot be shown becomes.
  explicit DesktopPlatform(std::string command) : lines_(std::in_place, std::move(command), "") {}

  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) final;
  void reportFailure(const Failure& failure) final;
  void note(const std::string&) final {}

 protected:
  // A modal box with a critical icon and one OK button, showing `text`
  // under `title`, held until it is closed. False when it could not be shown.
  virtual bool showBox(const std::string& text, const std::string& title) = 0;

 private:
  std::optional<ConsolePlatform> lines_;
};

}  // namespace bale
