// An output left as it is instead of converted: -n keeps every output that exists, -u
// (--update) one that is not older than its input, as cp -u and rsync -u do. A single
// run says so in one line; a batch counts them in one line at its end, and names each
// with --verbose.
#pragma once

#include <cstdint>
#include <string>

#include "cli/batch/batch_args.h"
#include "cli/batch/batch_plan.h"

enum class Kept {
  kNo,        // converted
  kExists,    // -n: the output exists (a link to nothing included)
  kUpToDate,  // -u: the output is as new as its input, or newer
};

// Why the conversion's output is left, looked at before it is converted. With both -n
// and -u, -n wins: an output that exists is never replaced, whatever its time. Standard
// output always takes the sound, and an input or output whose time cannot be had (a
// missing input, standard input, an output that does not exist or a link to nothing)
// leaves -u nothing to compare: the file is converted, and a missing input fails as
// it would without -u.
Kept KeptOutput(const BatchArgs& batch, const Conversion& conversion);

// The line said of one output left: "exists; left as it is".
const char* KeptWords(Kept kept);

// The count outputs a batch left, in the line that counts them: "206 outputs exist; left
// as they were" with -n, "1 output is up to date; left as it was" with -u alone (-n
// wins, so that a run leaves its outputs for one reason).
std::string KeptSummary(const BatchArgs& batch, uint32_t count);
