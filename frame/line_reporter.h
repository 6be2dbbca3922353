// A run's failures and remarks as lines on stderr, its output lines on
// stdout, for a terminal.
#pragma once

#include <string>

#include "frame/reporter.h"
#include "frame/run_reporter.h"

namespace bale {

class LineReporter : public RunReporter {
 public:
  explicit LineReporter(std::string command);

  void pumpEvents() override {}
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override;
  void reportFailure(const Failure& failure) override;
  void note(const std::string& text) override;
  void output(const std::string& line) override;

 private:
  // Output lines written before a line on stderr reach the terminal first.
  void flushOutput();

  Reporter reporter_;
  bool unflushed_ = false;
};

}  // namespace bale
