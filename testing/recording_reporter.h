// A reporter for tests of a run's logic: it records what the run showed.
#pragma once

#include <string>
#include <vector>

#include "frame/run_reporter.h"

namespace bale::testing {

// Keeps copies of what a run passes to its reporter, in public lists that a test reads afterwards.
// Each list holds one kind of call in call order, but the order between kinds is not kept;
// pumpEvents leaves only a count.
class RecordingReporter : public RunReporter {
 public:
  void pumpEvents() override { ++pumps; }
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override {
    boxes.push_back({text, title, subject});
  }
  void reportFailure(const Failure& failure) override { reports.push_back(failure); }
  void note(const std::string& text) override { notes.push_back(text); }
  void output(const std::string& line) override { lines.push_back(line); }

  struct Box {
    std::string text;
    std::string title;
    std::string subject;
  };
  int pumps = 0;
  std::vector<Box> boxes;
  std::vector<Failure> reports;
  std::vector<std::string> notes;
  std::vector<std::string> lines;
};

}  // namespace bale::testing
