// Every line a program writes on standard error: "<program>: " and the
// text. Failures, notes, probe lines, warnings, usage errors and write
// errors all come out here, so that each path's lines have one form.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace bale {

class Reporter {
 public:
  // Lines on standard error.
  explicit Reporter(std::string command);
  Reporter(std::string command, std::ostream& stream);

  // "Error # <n> : <description>: <subject> (<reason>)", what came from
  // outside escaped.
  void failure(const Failure& failure) const;

  // Any other line. Text from outside in it must be escaped already.
  void line(std::string_view text) const;

  // The problem's line, then where to read the usage.
  void usage(std::string_view problem) const;

 private:
  std::string command_;
  std::ostream* stream_;
};

}  // namespace bale
