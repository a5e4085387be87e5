// WorkerPool: the processes of a batch run with --jobs. Each worker is a fork of the
// program with the module loaded; they take the next file from a counter they share,
// so a slow file holds up only its worker. What a worker says (failures, warnings)
// reaches the parent through one pipe, each message in frames the parent puts back
// together, and the parent writes it on whole. An ending signal that reaches the parent
// is passed to every worker and the parent waits for them to go, so that each has
// removed its temporary file before the run ends; a worker whose parent is gone ends
// the same way. When fewer workers can be started than asked for, the run says why
// once and goes on in those it has, or in the parent alone. POSIX systems only.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class Progress;

// A file whose worker ended before it was done with it: what happened, and the
// system's word for it ("its worker process ended by signal 9", "Killed").
struct LostFile {
  uint32_t index = 0;
  std::string what;
  std::string reason;
};

struct PoolResult {
  uint32_t failed = 0;         // files reported as failed by whoever converted them
  std::vector<LostFile> lost;  // files each counted as failed too, for the caller to name
};

using WorkOnFile = std::function<bool(uint32_t, std::ostream&)>;

// Runs work(i, messages) for i from 0 to count - 1 in up to jobs processes. work throws
// nothing; it writes its lines to messages, which reach err, and answers false for a
// file that failed. Files no worker took (every worker was lost, or none could start)
// are converted in this process. Why fewer workers started than asked for is told to
// warnings (null: nowhere).
PoolResult RunInWorkers(uint32_t count, int jobs, const WorkOnFile& work, std::ostream& err, std::ostream* warnings,
                        Progress& progress);

// The processors this process may run on (at least 1).
int ProcessorCount();
