#include "frame/host.h"

#include <csignal>
#include <cstring>

#include "frame/linux/standard_output.h"
#include "frame/qt/qt_frame_loader.h"

namespace bale::host {

namespace {

std::optional<StandardOutput> output;

}  // namespace

void prepareProcess() {
  // A file-size limit must fail the write, not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  output.emplace();
}

std::unique_ptr<Desktop> loadDesktop(const ProgramDesign& design, const std::string&,
                                     std::string* whyNot) {
  return loadQtDesktop(design, whyNot);
}

// A terminal, a log or a pipe: the caller chose where stderr goes.
bool linesReachUser() {
  return true;
}

std::optional<std::string> finishStandardOutput() {
  if (!output) return std::nullopt;
  std::optional<int> error = output->close();
  if (!error) return std::nullopt;
  return *error == 0 ? std::string() : std::string(std::strerror(*error));
}

}  // namespace bale::host
