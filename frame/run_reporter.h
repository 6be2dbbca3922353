// How a run's failures and remarks are shown, as lines on a terminal or in
// boxes on the desktop. The frame picks it before the run starts and hands
// it over with the run's source; a run sees nothing else of the frame.
#pragma once

#include <string>

#include "base/failure.h"
#include "base/terminal_text.h"

namespace bale {

class RunReporter {
 public:
  virtual ~RunReporter() = default;

  // Lets pending window events be delivered once.
  virtual void pumpEvents() = 0;

  // A modal box with a critical icon and one OK button, showing `text`
  // under `title`. `subject`, the file concerned, is for a terminal's line;
  // a box shows the text alone.
  virtual void errorBox(const std::string& text, const std::string& title,
                        const std::string& subject) = 0;

  // The report of the failure that ended a run.
  virtual void reportFailure(const Failure& failure) = 0;

  // A remark for a user at a terminal; a desktop run shows nothing.
  virtual void note(const std::string& text) = 0;

  // The run did nothing useful and ends all the same; `text` says so, names
  // in it as they are. A terminal gets it as a remark, safe for the
  // terminal; a desktop run that a launcher started shows it in a box under
  // `title`, as its user has no terminal to read.
  virtual void nothingDone(const std::string& text, const std::string& title);

  // A line of the run's own output, on standard output, for a user at a
  // terminal who asked for it; a desktop run shows nothing. The run makes
  // the text safe for a terminal.
  virtual void output(const std::string& line) = 0;
};

inline void RunReporter::nothingDone(const std::string& text, const std::string&) {
  note(terminalSafe(text));
}

}  // namespace bale
