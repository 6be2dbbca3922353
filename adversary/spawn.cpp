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

// Copies of the child's output and errors, moved out of the way of the
// numbers the child gets, to be closed once it has started.
struct StandardStreams {
  int out = -1;
  int err = -1;
  void close() const {
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
  }
};

// Standard input from /dev/null; output and errors to `out` and `err`, or
// to /dev/null where there are none.
StandardStreams addStandardStreams(posix_spawn_file_actions_t& actions, int out, int err) {
  StandardStreams streams{out >= 0 ? ::fcntl(out, F_DUPFD_CLOEXEC, 200) : -1,
                          err >= 0 ? ::fcntl(err, F_DUPFD_CLOEXEC, 200) : -1};
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const int copies[] = {streams.out, streams.err};
  for (int target = 1; target <= 2; ++target) {
    int copy = copies[target - 1];
    if (copy >= 0) {
      posix_spawn_file_actions_adddup2(&actions, copy, target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    }
  }
  return streams;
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
  StandardStreams streams = addStandardStreams(actions, out, err);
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
  streams.close();
  if (error != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
  return child;
}

pid_t startProgram(const Started& start) {
  std::vector<std::string> argv;
  if (start.uid != 0 || start.dies) {
    argv = {"/usr/bin/setpriv"};
    if (start.uid != 0) {
      argv.insert(argv.end(),
                  {"--reuid=" + std::to_string(start.uid), "--regid=" + std::to_string(start.gid),
                   "--groups=" + std::to_string(start.gid)});
    }
    if (start.dies) argv.emplace_back("--pdeathsig=KILL");
    argv.emplace_back("--");
  }
  argv.insert(argv.end(), start.argv.begin(), start.argv.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  StandardStreams streams = addStandardStreams(actions, start.out, start.err);
  for (const auto& [fd, path] : start.opened) {
    posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t every;
  sigfillset(&every);
  // sigfillset leaves out the C library's own, 32 and 33, which posix_spawn
  // would otherwise leave ignored: set by hand, as the kernel counts them.
  every.__val[0] |= (1ul << (32 - 1)) | (1ul << (33 - 1));
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &every);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  std::vector<std::string> environment = start.environment;
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The umask is the one thing posix_spawn cannot set: this process's own
  // is the child's, for the instant.
  mode_t before = ::umask(start.umask);
  pid_t child = -1;
  int error = ::posix_spawn(&child, args[0], &actions, &attributes, args.data(),
                            environment.empty() ? environ : envp.data());
  ::umask(before);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  streams.close();
  if (error != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
  return child;
}

int childMain(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string mode = argv[1];
  if (mode == "--child-actor" || mode == "--child-bystander") {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Its log is written: nothing is left to do at exit, where a leak
    // checker would look through a process about to go.
    ::_exit(actorMain(mode == "--child-bystander"));
  }
  return -1;
}

}  // namespace bale::adversary
