// What the converting commands take besides their own options: the operands after
// IN OUT, and how a run of several files goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BatchArgs {
  std::vector<std::string> more;  // operands after OUT: inputs, with --out-dir
  std::string outDir;             // with it, every operand is an input
  int32_t jobs = 1;               // worker processes; 0: one per processor
  bool noClobber = false;         // an existing output is left as it is
};
