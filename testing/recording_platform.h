// A platform for tests of a run's logic: it answers the pick with a given
// path and records what the run asked of it.
#pragma once

#include <string>
#include <vector>

#include "frame/platform.h"

namespace bale::testing {

class RecordingPlatform : public Platform {
 public:
  explicit RecordingPlatform(std::string answer) : answer_(std::move(answer)) {}

  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override { ++pumps; }
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override {
    boxes.push_back({text, title, subject});
  }
  void reportFailure(const Failure& failure) override { reports.push_back(failure); }
  void note(const std::string& text) override { notes.push_back(text); }

  struct Box {
    std::string text;
    std::string title;
    std::string subject;
  };
  std::vector<std::uint32_t> pickedWith;
  int pumps = 0;
  std::vector<Box> boxes;
  std::vector<Failure> reports;
  std::vector<std::string> notes;

 private:
  std::string answer_;
};

}  // namespace bale::testing
