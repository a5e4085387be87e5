// What the converting commands take besides their own options: the operands after
// IN OUT, and how a run of several files goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BatchPlan;

struct BatchArgs {
  std::vector<std::string> more;  // operands after OUT: inputs, with --out-dir
  std::string outDir;             // with it, every operand is an input
  int32_t jobs = 1;               // worker processes; 0: one per processor
  bool noClobber = false;         // an existing output is left as it is
  std::string filesFrom;          // -T: a list of more inputs, one a line; "-": standard input
  bool nullSeparated = false;     // -0: the list's names end in NUL, not in a new line
  uint32_t shardIndex = 0;        // --shard K/N: K, from 1; 0: every input is converted
  uint32_t shardCount = 0;        // N
  bool parents = false;           // outputs keep the input's relative path under DIR
  std::string report;             // --report: a JSON Lines file each input's end is appended to
  // The plan made of these arguments, once (cli/batch/batch_plan.h): a list on standard
  // input can be read only once, and a million names are planned once for the check
  // and the run alike.
  mutable std::shared_ptr<const BatchPlan> plan;
  bool update = false;  // an output not older than its input is left as it is
};
