#include "files/linux/signal_cleanup.h"

#include <fcntl.h>
#include <sys/syscall.h>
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

// The real-time signals below SIGRTMIN (32 and 33) are the C library's
// own, for threads it cancels or hands new ids to; its sigaction and
// sigprocmask refuse them, yet another process may send them, and by
// default they end the process. They are set through the kernel here, and
// the library takes them back with its own handlers when it needs them,
// which ignore any that another process sends.
constexpr int kFirstReserved = 32;
// As the kernel's rt_sigaction and rt_sigprocmask take them.
constexpr std::size_t kKernelSetBytes = (_NSIG - 1) / 8;
struct KernelAction {
  alignas(8) unsigned char bytes[64] = {};  // wider than any architecture's
};

bool kernelAction(int signal, const KernelAction* set, KernelAction* old) {
  return ::syscall(SYS_rt_sigaction, signal, set, old, kKernelSetBytes) == 0;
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
  // would have done without us. Sent by the kernel itself, as the library
  // would send none of its own.
  ::syscall(SYS_tgkill, ::getpid(), ::gettid(), signal);
}

void installHandlers() {
  if (installed.exchange(true)) return;
  int model = 0;  // a signal that now has our handler
  auto install = [&](int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    // An ignored SIGHUP under nohup, or someone else's handler (a
    // sanitizer's for faults), stays.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) return;
    struct sigaction ours {};
    ours.sa_handler = removeArmedAndRaise;
    ours.sa_flags = SA_RESETHAND;
    ::sigfillset(&ours.sa_mask);
    if (::sigaction(signal, &ours, nullptr) == 0 && model == 0) model = signal;
  };
  forEachSignal(install);
  // The C library's own signals take the very action it set for one of
  // the others, its return path from the handler included; only where
  // they still have the kernel's default, every byte of which is 0.
  KernelAction ours;
  if (model == 0 || !kernelAction(model, nullptr, &ours)) return;
  for (int signal = kFirstReserved; signal < SIGRTMIN; ++signal) {
    KernelAction current;
    if (!kernelAction(signal, nullptr, &current)) continue;
    bool byDefault = true;
    for (unsigned char byte : current.bytes) byDefault = byDefault && byte == 0;
    if (byDefault) kernelAction(signal, &ours, nullptr);
  }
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
  // The library leaves its own out of any mask; the kernel takes them. Its
  // pthread_sigmask below lets them through again.
  constexpr std::size_t kBits = 8 * sizeof(unsigned long);
  unsigned long reserved[kKernelSetBytes / sizeof(unsigned long)] = {};
  for (int signal = kFirstReserved; signal < SIGRTMIN; ++signal) {
    auto bit = static_cast<std::size_t>(signal - 1);
    reserved[bit / kBits] |= 1ul << (bit % kBits);
  }
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, reserved, nullptr, kKernelSetBytes);
}

SignalHold::~SignalHold() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace bale
