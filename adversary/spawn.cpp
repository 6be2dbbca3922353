#include "adversary/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "adversary/actors.h"
#include "adversary/stage.h"

namespace bale::adversary {

namespace {

// The same user as become() makes: their group alone.
bool becomeIds(uid_t uid, gid_t gid) {
  if (uid == 0) return true;
  return ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// The C library refuses to touch its own signals (32 and 33): the kernel
// is asked itself.
void defaultAction(int signal) {
  struct {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
  } action{SIG_DFL, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
}

uid_t number(const char* text) {
  return static_cast<uid_t>(std::strtoul(text, nullptr, 0));
}

}  // namespace

pid_t spawnSelf(const std::vector<std::string>& arguments, const std::vector<int>& given, int out,
                int err, const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Out of the way first, so that no target number is a source still to come.
  std::vector<int> high;
  high.reserve(given.size());
  for (int fd : given) high.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 200));
  int outHigh = out >= 0 ? ::fcntl(out, F_DUPFD_CLOEXEC, 200) : -1;
  int errHigh = err >= 0 ? ::fcntl(err, F_DUPFD_CLOEXEC, 200) : -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outHigh >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outHigh, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errHigh >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errHigh, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  for (std::size_t i = 0; i < high.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, high[i], static_cast<int>(3 + i));
  }
  std::vector<char*> argv;
  std::string self = "adversary";
  argv.push_back(self.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentCopy = environment;
  std::vector<char*> envp;
  envp.reserve(environmentCopy.size() + 1);
  for (std::string& entry : environmentCopy) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  int error = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(),
                            environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : high) ::close(fd);
  if (outHigh >= 0) ::close(outHigh);
  if (errHigh >= 0) ::close(errHigh);
  if (error != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
  return child;
}

int childMain(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string mode = argv[1];
  if (mode == "--child-actor" || mode == "--child-bystander") {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return actorMain(mode == "--child-bystander");
  }
  if (mode == "--child-sleeper" && argc >= 5) {
    // A process whose current folder is private: what /proc links lead into.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc >= 6) {
      int key = ::open(argv[5], O_RDONLY);
      if (key < 0 || ::dup2(key, kSleeperKeyFd) < 0) return 125;
    }
    if (!becomeIds(number(argv[2]), number(argv[3])) || ::chdir(argv[4]) != 0) return 125;
    for (;;) ::pause();
  }
  if (mode == "--child-exec" && argc >= 7) {
    // The run, as a shell starts it: every signal's action the default and
    // none blocked (posix_spawn leaves the C library's own ignored), the
    // runner's ids and umask, the root folder its current one.
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal != SIGKILL && signal != SIGSTOP) defaultAction(signal);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!becomeIds(number(argv[2]), number(argv[3])) || ::chdir("/") != 0) return 127;
    ::umask(static_cast<mode_t>(std::strtoul(argv[4], nullptr, 8)));
    ::execve(argv[5], argv + 5, environ);
    return 127;
  }
  return -1;
}

}  // namespace bale::adversary
