#include "tools/pending_removal.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// What the handler may read: a plain array, filled before `armed` is set, so that a
// signal arriving while it is written finds nothing to remove rather than half a name.
char g_path[4096];
volatile std::sig_atomic_t g_armed = 0;

const int kEndingSignals[] = {
    SIGINT, SIGTERM, SIGABRT,
#if !defined(_WIN32)
    SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#endif
};

extern "C" void RemoveAndEnd(int sig) {
  if (g_armed) {
#if defined(_WIN32)
    std::remove(g_path);
#else
    unlink(g_path);  // async-signal-safe, where remove() need not be
#endif
    g_armed = 0;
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
  g_armed = 0;
  if (path.size() >= sizeof g_path) return;
  std::memcpy(g_path, path.c_str(), path.size() + 1);
  g_armed = 1;
}

void StopRemovingOnSignal() { g_armed = 0; }
