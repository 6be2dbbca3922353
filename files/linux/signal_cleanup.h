// Temporary files that a signal must not leave behind. A name is armed while
// its file exists under it; any signal whose default action ends the process
// removes every armed name, then takes its usual course.
#pragma once

#include <signal.h>

namespace bale {

// Answers the slot to disarm, or -1 when every slot is taken (the file then
// has no such guard). Installs the handlers on first use, for the signals
// that still have their default action.
int armSignalCleanup(int folderDescriptor, const char* name);

void disarmSignalCleanup(int slot);

// Holds the cleanup signals back for its life, so that a file and its
// guard come into being together.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace bale
