#include "frame/reporter.h"

#include <iostream>
#include <utility>

namespace bale {

Reporter::Reporter(std::string command) : Reporter(std::move(command), std::cerr) {}

Reporter::Reporter(std::string command, std::ostream& stream)
    : command_(std::move(command)), stream_(&stream) {}

void Reporter::failure(const Failure& failure) const {
  line(failureReport(failure, ShownIn::kTerminal));
}

void Reporter::line(std::string_view text) const {
  // One write a line, so that lines of two processes sharing the stream do
  // not mingle.
  *stream_ << command_ + ": " + std::string(text) + "\n" << std::flush;
}

void Reporter::usage(std::string_view problem) const {
  line(problem);
  *stream_ << "Try '" + command_ + " --help' for more information.\n" << std::flush;
}

}  // namespace bale
