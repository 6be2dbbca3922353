/*
 * Turns boxes, failures and notes into Reporter lines. A box loses its title, and its subject,
 * when there is one, passes through terminalSafe before it is appended.
 */
#include "frame/line_reporter.h"

#include "base/terminal_text.h"

namespace bale {

LineReporter::LineReporter(std::string command) : reporter_(std::move(command)) {}

void LineReporter::errorBox(const std::string& text, const std::string&,
                            const std::string& subject) {
  reporter_.line(subject.empty() ? text : text + ": " + terminalSafe(subject));
}

void LineReporter::reportFailure(const Failure& failure) {
  reporter_.failure(failure);
}

void LineReporter::note(const std::string& text) {
  reporter_.line(text);
}

}  // namespace bale
