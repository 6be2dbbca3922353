/*
 * Serves a run without dialogs: the path given at construction stands in for the file picker, and
 * messages go to the reporter as lines.
 */
#include "frame/console_platform.h"

#include "base/terminal_text.h"
#include "frame/given_path.h"

namespace bale {

ConsolePlatform::ConsolePlatform(std::string command, std::string path)
    : reporter_(std::move(command)), path_(std::move(path)) {}

Result<std::string> ConsolePlatform::pickFile(std::uint32_t) {
  return pickGivenPath(path_);
}

void ConsolePlatform::errorBox(const std::string& text, const std::string&,
                               const std::string& subject) {
  // With the text "cannot open" and the subject "car.fce" the line reads "cannot open: car.fce".
  reporter_.line(subject.empty() ? text : text + ": " + terminalSafe(subject));
}

void ConsolePlatform::reportFailure(const Failure& failure) {
  reporter_.failure(failure);
}

void ConsolePlatform::note(const std::string& text) {
  reporter_.line(text);
}

}  // namespace bale
