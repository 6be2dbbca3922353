/*
 * Falls back to a console line when showBox answers false; without a command lines_ is empty and
 * nothing more is written.
 */
#include "frame/desktop_platform.h"

namespace bale {

void DesktopPlatform::errorBox(const std::string& text, const std::string& title,
                               const std::string& subject) {
  if (!showBox(text, title) && lines_) lines_->errorBox(text, title, subject);
}

void DesktopPlatform::reportFailure(const Failure& failure) {
  if (!showBox(failureReport(failure), failure.source) && lines_) lines_->reportFailure(failure);
}

}  // namespace bale
