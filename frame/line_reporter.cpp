/*
 * Output goes to std::cout, failures and remarks to stderr through the Reporter. The unflushed_
 * flag ties the two together: a stderr line flushes std::cout first, but only when output is
 * waiting.
 */
#include "frame/line_reporter.h"

#include <iostream>

#include "base/terminal_text.h"

namespace bale {

LineReporter::LineReporter(std::string command) : reporter_(std::move(command)) {}

void LineReporter::errorBox(const std::string& text, const std::string&,
                            const std::string& subject) {
  flushOutput();
  // An empty subject leaves the text without a trailing colon.
  reporter_.line(subject.empty() ? text : text + ": " + terminalSafe(subject));
}

void LineReporter::reportFailure(const Failure& failure) {
  flushOutput();
  reporter_.failure(failure);
}

void LineReporter::note(const std::string& text) {
  flushOutput();
  reporter_.line(text);
}

void LineReporter::output(const std::string& line) {
  std::cout << line << '\n';
  unflushed_ = true;
}

void LineReporter::flushOutput() {
  if (!unflushed_) return;
  std::cout.flush();
  unflushed_ = false;
}

}  // namespace bale
