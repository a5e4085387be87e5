// WorkerPool: the processes of a batch run with --jobs. Each worker is a fork of the
// program with the module loaded; they take the next file from a counter they share,
// so a slow file holds up only its worker. What a worker says (failures, warnings)
// reaches the parent through one pipe, a whole line at a time, and the parent writes it
// on. An ending signal that reaches the parent is passed to every worker and the parent
// waits for them to go, so that each has removed its temporary file before the run
// ends. POSIX systems only.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

class Progress;

struct PoolResult {
  uint32_t done = 0;        // files a worker finished, done or failed
  uint32_t failed = 0;      // files a worker reported as failed
  bool workerLost = false;  // a worker ended by a signal or an exit of its own
};

// Runs work(i, messages) for i from 0 to count - 1 in jobs processes. work throws
// nothing; it writes its lines to messages and answers false for a file that failed.
PoolResult RunInWorkers(uint32_t count, int jobs, const std::function<bool(uint32_t, std::ostream&)>& work,
                        std::ostream& err, Progress& progress);

// The processors this process may run on (at least 1).
int ProcessorCount();
