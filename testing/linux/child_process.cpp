/*
 * Forks children so that given-up rights, a file size limit or an endless loop stay out of the
 * test process. The helpers that run a body to its end go through inChild, which turns the child's
 * exit into a number; the two classes keep a long-lived child by its pid, then kill and reap it.
 * The hard-link setting belongs to the whole system, so its body runs in this process between a
 * read and a restore.
 */
#include "testing/linux/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace bale::testing {

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

int inChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  // Only the low eight bits reach the parent: a body answering 256 reads as 0, and one answering
  // -1 reads as 255.
  if (child == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int asOrdinaryUser(const std::function<int()>& body) {
  return inChild([&] {
    // The user id goes last, since giving up root also gives up the right to change groups.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return 125;
    }
    return body();
  });
}

int withFileSizeLimit(unsigned long bytes, const std::function<int()>& body) {
  return inChild([&] {
    // By default the signal would kill the child at the limit; ignored, it lets the write fail
    // with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 125;
    return body();
  });
}

int withProtectedHardLinks(bool on, const std::function<int()>& body) {
  const char* setting = "/proc/sys/fs/protected_hardlinks";
  std::string before;
  {
    std::ifstream in(setting);
    if (!std::getline(in, before)) return 125;
  }
  auto set = [&](const std::string& value) {
    std::ofstream out(setting);
    out << value << "\n";
    return static_cast<bool>(out.flush());
  };
  if (!set(on ? "1" : "0")) return 125;
  int status = body();
  set(before);
  return status;
}

NameSwapper::NameSwapper(const std::string& first, const std::string& second) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(125);
    }
    for (;;) ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
  }
  pid_ = child;
}

WaitingProcess::WaitingProcess(const std::string& folder) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // A child that fails before its write closes the last write end, so the read answers 0 instead
  // of blocking.
  bool entered = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  pid_ = child;
  if (!entered) {
    if (child > 0) ::waitpid(child, nullptr, 0);
    pid_ = -1;
  }
}

WaitingProcess::~WaitingProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string WaitingProcess::throughCwd(const std::string& relative) const {
  return "/proc/" + std::to_string(pid_) + "/cwd/" + relative;
}

void NameSwapper::stop() {
  // A kill with pid -1 would signal every process this one may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace bale::testing
