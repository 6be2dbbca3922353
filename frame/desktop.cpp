/*
 * Tries the box first; the line reporter steps in only when showBox answers false and a command
 * was given.
 */
#include "frame/desktop.h"

namespace bale {

void Desktop::errorBox(const std::string& text, const std::string& title,
                       const std::string& subject) {
  if (!showBox(text, title) && lines_) lines_->errorBox(text, title, subject);
}

void Desktop::reportFailure(const Failure& failure) {
  if (!showBox(failureReport(failure), failure.source) && lines_) lines_->reportFailure(failure);
}

}  // namespace bale
