// Runs one of the built programs as a user would, in a child process.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bale::testing {

struct ProgramRun {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::string folder;                         // current directory; empty keeps ours
  std::map<std::string, std::string> setEnv;  // added or replaced
  std::vector<std::string> unsetEnv;
  // stdout goes into this existing file (/dev/full, say) instead of `out`.
  std::string stdoutTo;
  // Linux: the current directory is the folder this descriptor holds, not
  // one reached by a name (a name that is swapped meanwhile, or too long to
  // use). Windows starts a program only in a folder it names: there a run
  // with a descriptor does not start (exit status -1).
  int folderDescriptor = -1;
};

// No display of any kind, as on a server or in a plain shell.
ProgramOptions headless(const std::string& folder = {});

ProgramRun runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

// A path as a program's lines show it: its backslashes, Windows'
// separators, doubled (the other escapes are the tests' own to spell out).
inline std::string shownPath(const std::string& path) {
  std::string shown;
  for (char c : path) shown += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return shown;
}

}  // namespace bale::testing
