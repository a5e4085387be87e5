// Runs a command's conversions: one as a single run does, or many in one process, or
// shared by --jobs worker processes (each with its own copy of the loaded module: the
// module is single-threaded by its contract, so workers are processes, never threads).
// A file that fails is reported in its own line and the others go on; a batch with
// failures ends with "minihost: 3 of 1000 files failed" and FailureReported.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch/batch_plan.h"
#include "minihost/run_observer.h"

class Session;

// Converts one file; answers the run's figures where the command has them (frames,
// rate, clipped samples), for the file's report line.
using ConvertOne = std::function<std::optional<minihost::RunFigures>(Session& session, const Conversion& conversion)>;

void RunConversions(Session& session, const BatchPlan& plan, const BatchArgs& batch, std::ostream& err,
                    const ConvertOne& convert);
