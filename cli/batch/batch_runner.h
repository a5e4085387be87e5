// Runs a command's conversions: one as a single run does, or many in one process, or
// shared by --jobs worker processes (each with its own copy of the loaded module: the
// module is single-threaded by its contract, so workers are processes, never threads).
// A file that fails is reported in its own line and the others go on; a batch with
// failures ends with "minihost: 3 of 1000 files failed" and FailureReported.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch/batch_plan.h"

class Session;

using ConvertOne = std::function<void(Session& session, const Conversion& conversion)>;

void RunConversions(Session& session, const BatchPlan& plan, const BatchArgs& batch, std::ostream& err,
                    const ConvertOne& convert);
