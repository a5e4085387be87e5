#include "cli/files/pending_removal.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// What the handler may read: plain arrays, each filled before its `armed` flag is
// set, so that a signal arriving while one is written finds nothing to remove rather
// than half a name.
constexpr int kSlots = 8;
struct Slot {
  char path[4096];
  volatile std::sig_atomic_t armed;
};
Slot g_slots[kSlots];

const int kEndingSignals[] = {
    SIGINT, SIGTERM, SIGABRT,
#if !defined(_WIN32)
    SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#endif
};

extern "C" void RemoveAndEnd(int sig) {
  for (Slot& slot : g_slots) {
    if (!slot.armed) continue;
#if defined(_WIN32)
    std::remove(slot.path);
#else
    unlink(slot.path);  // async-signal-safe, where remove() need not be
#endif
    slot.armed = 0;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
#if defined(_WIN32)
    std::signal(sig, RemoveAndEnd);
#else
    // A signal the program was started with ignored (nohup's SIGHUP) stays ignored.
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
#endif
  }
}

}  // namespace

void RemoveOnSignal(const std::string& path) {
  InstallHandlers();
  if (path.size() >= sizeof g_slots[0].path) return;
  for (Slot& slot : g_slots) {
    if (slot.armed) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.armed = 1;
    return;
  }
}

#if defined(_WIN32)
HoldEndingSignals::HoldEndingSignals() {}
HoldEndingSignals::~HoldEndingSignals() {}
#else
HoldEndingSignals::HoldEndingSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kEndingSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

HoldEndingSignals::~HoldEndingSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
#endif

void StopRemovingOnSignal(const std::string& path) {
  for (Slot& slot : g_slots)
    if (slot.armed && path == slot.path) slot.armed = 0;
}
