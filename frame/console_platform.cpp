#include "frame/console_platform.h"

#include <iostream>

#include "base/terminal_text.h"
#include "frame/given_path.h"

namespace bale {

ConsolePlatform::ConsolePlatform(std::string command, std::string path)
    : command_(std::move(command)), path_(std::move(path)) {}

Result<std::string> ConsolePlatform::pickFile(std::uint32_t) {
  return pickGivenPath(path_);
}

void ConsolePlatform::errorBox(const std::string& text, const std::string&,
                               const std::string& subject) {
  std::cerr << command_ << ": " << text << (subject.empty() ? "" : ": ") << terminalSafe(subject)
            << std::endl;
}

void ConsolePlatform::reportFailure(const Failure& failure) {
  std::cerr << command_ << ": " << failureReport(failure, ShownIn::kTerminal) << std::endl;
}

void ConsolePlatform::note(const std::string& text) {
  std::cerr << command_ << ": " << text << std::endl;
}

}  // namespace bale
