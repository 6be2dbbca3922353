// Runs a piece of a test in a forked child, where a limit or a lost right
// cannot leak into the rest of the suite. The piece answers an exit status.
#pragma once

#include <functional>
#include <string>

namespace bale::testing {

// -1 when the child did not exit normally.
int inChild(const std::function<int()>& body);

// As an ordinary user: root reads and writes everything, so refusals by
// the kernel need a child that has given root up.
int asOrdinaryUser(const std::function<int()>& body);

// With files limited to `bytes`, the kernel's "file too large" standing in
// for a full disk.
int withFileSizeLimit(unsigned long bytes, const std::function<int()>& body);

// With fs.protected_hardlinks set to `on` for the length of `body`, and put
// back after: where it is off, anyone may hard-link a file they may not
// read. It holds for the whole system, so `body` should do no more than
// make its link. 125 where it cannot be set.
int withProtectedHardLinks(bool on, const std::function<int()>& body);

// An ordinary user who exchanges two names (RENAME_EXCHANGE) over and over,
// in a child, until stopped; stopped at the end of its scope however a test
// ends.
class NameSwapper {
 public:
  NameSwapper(const std::string& first, const std::string& second);
  ~NameSwapper() { stop(); }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;

  bool started() const { return pid_ > 0; }
  void stop();

 private:
  int pid_ = -1;
};

// A process of this one's user that waits with its current directory in
// `folder` until the end of its scope: /proc/PID/cwd leads into that
// folder for anyone who may look into the process, whatever folders lie
// around it.
class WaitingProcess {
 public:
  explicit WaitingProcess(const std::string& folder);
  ~WaitingProcess();
  WaitingProcess(const WaitingProcess&) = delete;
  WaitingProcess& operator=(const WaitingProcess&) = delete;

  // -1 where it could not be started or could not enter the folder.
  int pid() const { return pid_; }
  // /proc/PID/cwd followed by `relative`.
  std::string throughCwd(const std::string& relative) const;

 private:
  int pid_ = -1;
};

}  // namespace bale::testing
