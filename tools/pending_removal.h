// The temporary file of a run, removed when a signal ends the run: SIGINT and
// SIGTERM, and on POSIX systems every other signal whose default is to end the
// program (SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
// SIGPROF, SIGABRT). The signal then ends the program as it would have, so the exit
// status still tells which it was. Faults (SIGSEGV and the like) are left to the
// system and the sanitizers. One file at a time.
#pragma once

#include <string>

// From now on a signal removes path. A path too long for the handler's fixed buffer
// is not watched.
void RemoveOnSignal(const std::string& path);
void StopRemovingOnSignal();
