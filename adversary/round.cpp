#include "adversary/round.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "adversary/actors.h"
#include "adversary/log.h"
#include "adversary/spawn.h"
#include "adversary/walk.h"

namespace bale::adversary {

namespace {

constexpr std::int64_t kRunTimeout = 60'000'000;  // microseconds

std::int64_t nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

// What a program writes on its standard output or error.
class Capture {
 public:
  Capture() : fd_(::memfd_create("adversary-output", MFD_CLOEXEC)) {}
  ~Capture() { ::close(fd_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  int fd() const { return fd_; }
  std::string text() const {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
    return text;
  }

 private:
  int fd_;
};

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeWrite();
    if (read >= 0) ::close(read);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// The run as the plan's runner, its outputs captured, nothing else of the
// round's inherited.
pid_t startRun(const Plan& plan, const Cast& cast, const Programs& programs, const Stage& stage,
               const Capture& out, const Capture& err) {
  const std::string& program =
      plan.program == Program::kUnbaler ? programs.unbaler : programs.balesmith;
  // A sanitizer's own exit status tells nothing from a failure: its report does.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/", "LC_ALL=C.UTF-8"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = ::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  std::size_t runner = static_cast<std::size_t>(plan.runner);
  Started started;
  started.argv = {program, stage.argument()};
  started.uid = cast.uid[runner];
  started.gid = cast.gid[runner];
  started.umask = plan.umask;
  started.environment = environment;
  started.out = out.fd();
  started.err = err.fd();
  return startProgram(started);
}

void awaitOrKill(pid_t child) {
  std::int64_t deadline = nowMicroseconds() + 10'000'000;
  while (::waitpid(child, nullptr, WNOHANG) == 0) {
    if (nowMicroseconds() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return;
    }
    ::usleep(1000);
  }
}

bool sameFolder(const std::string& one, const struct stat& other) {
  struct stat info {};
  return ::stat(one.c_str(), &info) == 0 && info.st_dev == other.st_dev &&
         info.st_ino == other.st_ino;
}

// Puts an exchanged pair back: `one` is a folder again, as at the start.
void exchangeBack(const std::string& folder, const char* one, const char* other) {
  struct stat info {};
  std::string path = folder + "/" + one;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (folder + "/" + other).c_str(), RENAME_EXCHANGE);
  }
}

}  // namespace

RoundOutcome runRound(const Plan& plan, const Cast& cast, Walkers& walkers,
                      const Programs& programs, const Where& where, int number) {
  RoundOutcome outcome;
  std::int64_t t0 = nowMicroseconds();
  auto lap = [&](const char* what) {
    if (::getenv("ADVERSARY_TIMES"))
      std::fprintf(stderr, "%s %lld\n", what, static_cast<long long>(nowMicroseconds() - t0));
  };
  Stage stage(plan, cast, where.area, where.home, number);
  lap("stage");
  const std::vector<std::string> roots = {stage.area(), stage.home()};
  RoundFacts facts;
  facts.plan = &plan;
  facts.cast = &cast;
  facts.stage = &stage;
  facts.walkers = &walkers;
  facts.before = walkAsRoot(roots);
  lap("walk");
  facts.history = historyAtStart(facts.before, stage, cast, walkers);
  lap("history");
  struct stat targetInfo {};
  if (::stat(stage.target().c_str(), &targetInfo) != 0) {
    throw std::runtime_error("the target folder is not there");
  }

  // Files beneath the target at the start: what the co-writer may change in place.
  std::vector<std::string> known;
  for (const auto& [path, seen] : facts.before) {
    if (seen.type == Seen::Type::kFile && path.rfind(stage.target() + "/", 0) == 0) {
      known.push_back(path.substr(stage.target().size() + 1));
    }
  }

  Pipe go;
  Pipe stop;
  Pipe ready;
  struct Child {
    Who who;
    bool bystander;
    pid_t pid = -1;
    std::unique_ptr<Log> log = std::make_unique<Log>();
    std::unique_ptr<Pipe> entered = std::make_unique<Pipe>();
  };
  std::vector<Child> children;
  for (Who who : {Who::kCowriter, Who::kThird}) {
    children.push_back({who, false});
    if (plan.bystanders) children.push_back({who, true});
  }
  std::vector<std::string> places;
  for (int place = 0; place <= static_cast<int>(Place::kOutside); ++place) {
    places.push_back(stage.placePath(static_cast<Place>(place)));
  }
  for (Child& child : children) {
    ActorJob job;
    job.bystander = child.bystander;
    job.who = child.who;
    job.uid = cast.uid[static_cast<std::size_t>(child.who)];
    job.gid = cast.gid[static_cast<std::size_t>(child.who)];
    job.thirdUid = cast.uid[static_cast<std::size_t>(Who::kThird)];
    job.target = stage.target();
    job.area = stage.area();
    job.places = places;
    job.temporaries = plan.bystanderTemporaries;
    if (!child.bystander) {
      for (std::size_t i = 0; i < plan.ops.size(); ++i) {
        if (plan.ops[i].actor == child.who) {
          job.ops.emplace_back(static_cast<std::uint32_t>(i), plan.ops[i]);
        }
      }
      if (child.who == Who::kCowriter) job.known = known;
    }
    child.pid = startActor(job, go.read, stop.read, child.entered->read, ready.write, *child.log);
  }
  ready.closeWrite();
  // Signals' triggers, seen as root.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int topWatch = ::inotify_add_watch(watch, stage.target().c_str(), IN_ALL_EVENTS);
  int subWatch = ::inotify_add_watch(watch, (stage.target() + "/sub").c_str(), IN_ALL_EVENTS);

  // Each child sets itself up before the start.
  for (std::size_t set = 0; set < children.size();) {
    pollfd wait{ready.read, POLLIN, 0};
    if (::poll(&wait, 1, 10'000) <= 0) break;
    char bytes[16];
    ssize_t got = ::read(ready.read, bytes, sizeof bytes);
    if (got <= 0) break;
    set += static_cast<std::size_t>(got);
  }
  Capture out;
  Capture err;
  lap("children");
  pid_t run = startRun(plan, cast, programs, stage, out, err);
  go.closeWrite();
  const std::int64_t start = nowMicroseconds();

  struct Step {
    const SignalStep* step;
    int seen = 0;
    std::int64_t due = -1;
    std::int64_t resume = -1;  // SIGCONT after a SIGSTOP
    bool done = false;
  };
  std::vector<Step> steps;
  for (const SignalStep& step : plan.signals) {
    Step s{&step};
    if (step.trigger.kind == Trigger::Kind::kDelay) s.due = start + step.trigger.delayMicroseconds;
    steps.push_back(s);
  }
  int status = 0;
  bool entered = false;
  for (;;) {
    pid_t ended = ::waitpid(run, &status, WNOHANG);
    if (ended == run) {
      outcome.account +=
          "  the run ended at " + std::to_string(nowMicroseconds() - start) + " us\n";
      break;
    }
    std::int64_t now = nowMicroseconds();
    if (!entered && sameFolder("/proc/" + std::to_string(run) + "/cwd", targetInfo)) {
      entered = true;
      outcome.account += "  the run was in its folder at " + std::to_string(now - start) + " us\n";
      for (Child& child : children) {
        char byte = 1;
        if (!child.bystander && ::write(child.entered->write, &byte, 1) != 1) {
          throw std::runtime_error("cannot tell an actor the run is in its folder");
        }
      }
      for (Step& s : steps) {
        if (s.step->trigger.kind == Trigger::Kind::kEntered) {
          s.due = now + s.step->trigger.delayMicroseconds;
        }
      }
    }
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        std::string name = event->len > 0 ? event->name : "";
        if (event->wd == subWatch) name.insert(0, "sub/");
        for (Step& s : steps) {
          const Trigger& trigger = s.step->trigger;
          if (trigger.kind != Trigger::Kind::kEvent || s.due != -1) continue;
          if ((event->mask & trigger.mask) == 0) continue;
          bool matches = trigger.name.empty() ||
                         (trigger.name == ".bale-" ? isTemporary(name) : trigger.name == name);
          if (matches && ++s.seen == trigger.count) s.due = now + trigger.delayMicroseconds;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    for (Step& s : steps) {
      if (!s.done && s.due >= 0 && s.due <= now) {
        ::kill(run, s.step->signal);
        outcome.ending.sent.insert(s.step->signal);
        outcome.account += "  signal " + std::to_string(s.step->signal) + " at " +
                           std::to_string(now - start) + " us\n";
        s.done = true;
        if (s.step->signal == SIGSTOP)
          s.resume = now + std::int64_t{s.step->stopMilliseconds} * 1000;
      }
      if (s.resume >= 0 && s.resume <= now) {
        ::kill(run, SIGCONT);
        s.resume = -1;
      }
    }
    if (now - start > kRunTimeout) {
      outcome.ending.hung = true;
      ::kill(run, SIGKILL);
      ::waitpid(run, &status, 0);
      break;
    }
    timespec pause{0, 50'000};
    ::nanosleep(&pause, nullptr);
  }
  ::close(watch);
  (void)topWatch;
  outcome.entered = entered;
  outcome.ending.exited = WIFEXITED(status);
  outcome.ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  outcome.ending.err = err.text();
  outcome.out = out.text();

  lap("run");
  stop.closeWrite();
  for (Child& child : children) awaitOrKill(child.pid);
  lap("stopped");
  exchangeBack(stage.area(), "P", "Plink");
  exchangeBack(stage.target(), "sub", "sublink");

  for (Child& child : children) {
    std::vector<Record> records = child.log->records();
    if (child.bystander) {
      for (Record& record : records) facts.read.emplace_back(child.who, std::move(record));
      continue;
    }
    addActorRecords(facts, child.who, records);
    for (const Record& record : records) {
      if (record.kind != Record::Kind::kDone) continue;
      ++outcome.opsTried;
      if (record.error == 0) ++outcome.opsMade;
      outcome.account +=
          "  move " + std::to_string(record.op) + " (" + nameOf(plan.ops[record.op].kind) +
          ") from " + std::to_string(record.change.offset) + " to " + record.change.data +
          " us: " + (record.error == 0 ? "made" : std::strerror(record.error)) + "\n";
    }
  }
  facts.after = walkAsRoot(roots);
  lap("after");
  facts.ending = outcome.ending;
  outcome.violations = checkRound(facts);
  lap("checked");
  return outcome;
}

}  // namespace bale::adversary
