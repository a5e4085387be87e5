// The temporary files of a run, removed when a signal ends the run: SIGINT and
// SIGTERM, and on POSIX systems every other signal whose default is to end the
// program (SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
// SIGPROF, SIGABRT). The signal then ends the program as it would have, so the exit
// status still tells which it was. Faults (SIGSEGV and the like) are left to the
// system and the sanitizers.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

// From now on a signal removes path, until StopRemovingOnSignal(path). A few files at
// a time (an output's and the inputs' copies); a path too long for the handler's fixed
// buffers, or one past that number, is not watched.
void RemoveOnSignal(const std::string& path);
void StopRemovingOnSignal(const std::string& path);

// Holds back the signals that end a run for as long as it lives, so that a file made
// and then watched cannot be left behind by a signal arriving in between: one that
// came meanwhile arrives when the hold ends. Nothing is held on Windows.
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
