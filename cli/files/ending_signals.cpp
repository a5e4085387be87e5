#include "cli/files/ending_signals.h"

#include <csignal>
#include <cstring>

#include "cli/base/sanitized_build.h"

// The sanitizers report faults from handlers of their own, which a handler here would
// replace: their builds leave SIGSEGV and the like to them.
const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGINT, SIGTERM, SIGABRT};
#if !defined(QEL_SANITIZED)
    for (int fault : {SIGILL, SIGFPE, SIGSEGV}) list.push_back(fault);
#endif
#if !defined(_WIN32)
    for (int sig : {SIGHUP, SIGQUIT, SIGTRAP, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS})
      list.push_back(sig);
#if !defined(QEL_SANITIZED)
    list.push_back(SIGBUS);
#endif
#if defined(SIGSTKFLT)
    list.push_back(SIGSTKFLT);
#endif
#if defined(SIGIO)
    list.push_back(SIGIO);
#elif defined(SIGPOLL)
    list.push_back(SIGPOLL);
#endif
#if defined(SIGPWR)
    list.push_back(SIGPWR);
#endif
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
#endif
#endif
    return list;
  }();
  return signals;
}

void HandleEndingSignals(void (*handler)(int)) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : EndingSignals()) {
#if defined(_WIN32)
    std::signal(sig, handler);
#else
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The other ending signals wait while one is handled: the handler runs once.
    for (int other : EndingSignals()) sigaddset(&action.sa_mask, other);
    sigaction(sig, &action, nullptr);
#endif
  }
}

void EndBySignal(int sig) {
  std::signal(sig, SIG_DFL);  // NOLINT(cert-err33-c): a signal handler has nothing else to do
  // Held while the handler runs: it arrives, with its default action, as the handler
  // returns. A fault returns to the instruction that faulted, which faults again.
  std::raise(sig);  // NOLINT(cert-err33-c): a signal handler has nothing else to do
}

#if defined(_WIN32)
void IgnoreFileSizeSignal() {}
HoldEndingSignals::HoldEndingSignals() {}
HoldEndingSignals::~HoldEndingSignals() {}
#else
// NOLINTNEXTLINE(cert-err33-c): it cannot fail for a valid signal
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

HoldEndingSignals::HoldEndingSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : EndingSignals()) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

HoldEndingSignals::~HoldEndingSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
#endif
