/*
 * Each report tries its box first and turns to lines_ only when that fails; without a command
 * there is no line to turn to.
 */
#include "frame/desktop.h"

namespace bale {

void Desktop::errorBox(const std::string& text, const std::string& title,
                       const std::string& subject) {
  // The box leaves the subject out; the line carries it.
  if (!showBox(text, title) && lines_) lines_->errorBox(text, title, subject);
}

void Desktop::reportFailure(const Failure& failure) {
  if (!showBox(failureReport(failure), failure.source) && lines_) lines_->reportFailure(failure);
}

void Desktop::nothingDone(const std::string& text, const std::string& title) {
  if (!startedWithPath_) return;
  if (!showInformation(shownText(text), title) && lines_) lines_->nothingDone(text, title);
}

}  // namespace bale
