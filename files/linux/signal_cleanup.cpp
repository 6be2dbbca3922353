#include "files/linux/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace bale {

namespace {

constexpr int kSlots = 8;
constexpr std::size_t kNameLength = 64;
// Every signal whose default action ends the process, apart from the
// real-time ones, which are counted at run time. Faults are held back too:
// sent by kill, they would otherwise come between a file and its guard; one
// that the code itself raises while held ends the process at once, as it
// would have without us.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                            SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                            SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                            SIGPROF, SIGPOLL, SIGPWR,    SIGSYS};

template <typename Each>
void forEachSignal(Each each) {
  for (int signal : kSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// Written before `armed` is set and read by the handler only after, so the
// handler never sees half a name.
struct Slot {
  std::atomic<bool> armed{false};
  int folder = -1;
  char name[kNameLength] = {};
};

Slot slots[kSlots];
std::atomic<bool> taken[kSlots];
std::atomic<bool> installed{false};

void removeArmedAndRaise(int signal) {
  for (Slot& slot : slots) {
    if (slot.armed.load()) ::unlinkat(slot.folder, slot.name, 0);
  }
  // The handler was installed to run once: the signal now does what it
  // would have done without us.
  ::raise(signal);
}

void installHandlers() {
  if (installed.exchange(true)) return;
  auto install = [](int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    // An ignored SIGHUP under nohup, or someone else's handler (a
    // sanitizer's for faults), stays.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) return;
    struct sigaction ours {};
    ours.sa_handler = removeArmedAndRaise;
    ours.sa_flags = SA_RESETHAND;
    ::sigfillset(&ours.sa_mask);
    ::sigaction(signal, &ours, nullptr);
  };
  forEachSignal(install);
}

}  // namespace

int armSignalCleanup(int folderDescriptor, const char* name) {
  if (std::strlen(name) >= kNameLength) return -1;
  installHandlers();
  for (int i = 0; i < kSlots; ++i) {
    if (taken[i].exchange(true)) continue;
    slots[i].folder = folderDescriptor;
    std::strcpy(slots[i].name, name);
    slots[i].armed.store(true);
    return i;
  }
  return -1;
}

void disarmSignalCleanup(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].armed.store(false);
  taken[slot].store(false);
}

SignalHold::SignalHold() {
  sigset_t held;
  ::sigemptyset(&held);
  forEachSignal([&](int signal) { ::sigaddset(&held, signal); });
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

SignalHold::~SignalHold() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace bale
