// The signals that end a run. On POSIX systems that is every signal whose default
// action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTRAP, SIGABRT, SIGUSR1/2,
// SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
// SIGSYS, the real-time signals, and the faults SIGILL, SIGBUS, SIGFPE and SIGSEGV)
// but SIGKILL, which cannot be caught, and SIGXFSZ, which a run ignores; on Windows
// SIGINT, SIGTERM, SIGABRT and the faults.
#pragma once

#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#endif

const std::vector<int>& EndingSignals();

// Sets handler on every ending signal, once for the process. A signal the program was
// started with ignored (nohup's SIGHUP) stays ignored. handler must end the process by
// the signal it was called for (EndBySignal) after its work.
void HandleEndingSignals(void (*handler)(int));

// From a handler: the signal's default action, as if no handler had been set, so that
// the exit status still tells which signal it was.
void EndBySignal(int sig);

// A write past the file size limit (ulimit -f) fails with EFBIG, instead of ending the
// run by SIGXFSZ with no message. Set at the start of each run.
void IgnoreFileSizeSignal();

// Holds back the ending signals for as long as it lives, so that a change a handler
// reads is made whole before a signal can see it: one that came meanwhile arrives when
// the hold ends. Nothing is held on Windows.
class HoldEndingSignals {
 public:
  HoldEndingSignals();
  ~HoldEndingSignals();
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t saved_;  // the signal mask before the hold
#endif
};
