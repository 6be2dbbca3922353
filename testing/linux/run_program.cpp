/*
 * Forks a child whose stdin is /dev/null and whose stdout and stderr go to files in a scratch
 * folder, then execs the program in it. The parent waits for it and reads the files back. Files,
 * unlike pipes, need no draining while the child runs, so long output cannot block it. A child
 * that cannot be set up or started exits with 127, which the caller sees as an exit status, not as
 * an exception.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "testing/scratch_folder.h"

namespace bale::testing {

ProgramOptions headless(const std::string& folder) {
  ProgramOptions options;
  options.folder = folder;
  // QT_QPA_PLATFORM goes too, as it could name a Qt platform that needs no display.
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  return options;
}

ProgramRun runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
  ScratchFolder capture;
  std::string outPath = capture / "out";
  std::string errPath = capture / "err";
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Opened without O_CREAT: a missing stdoutTo ends the child with 127 instead of being made.
    int out = options.stdoutTo.empty() ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                       : ::open(options.stdoutTo.c_str(), O_WRONLY);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    // _exit runs no destructors and flushes no stdio buffers copied from the parent, so `capture`
    // stays for the parent to read.
    if (out < 0 || err < 0 || in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Done after the opens, so a relative stdoutTo counts from the parent's folder, but a relative
    // executable from the new one. With both options set, the descriptor wins.
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) ::_exit(127);
    if (options.folderDescriptor >= 0 && ::fchdir(options.folderDescriptor) != 0) ::_exit(127);
    for (const std::string& name : options.unsetEnv) ::unsetenv(name.c_str());
    for (const auto& [name, value] : options.setEnv) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  // A child ended by a signal has no exit status and gives -1.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (options.stdoutTo.empty()) run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

}  // namespace bale::testing
