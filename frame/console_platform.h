// The frame for a run given its path on the command line: no toolkit, no
// dialog; boxes and reports become lines on stderr.
#pragma once

#include <string>

#include "frame/platform.h"
#include "frame/reporter.h"

namespace bale {

class ConsolePlatform : public Platform {
 public:
  ConsolePlatform(std::string command, std::string path);

  // Answers the given path as pickGivenPath does.
  Result<std::string> pickFile(std::uint32_t flagWord) override;
  void pumpEvents() override {}
  void errorBox(const std::string& text, const std::string& title,
                const std::string& subject) override;
  void reportFailure(const Failure& failure) override;
  void note(const std::string& text) override;

 private:
  Reporter reporter_;
  std::string path_;
};

}  // namespace bale
