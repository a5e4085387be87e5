// What `info` is asked, as its options fill it in, and its run.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/files/raw_input_format.h"

struct InfoArgs {
  std::vector<std::string> files;
  bool json = false;
  RawInput rawInput;  // --input given (its type set): every FILE holds headerless sound of this shape
};

// Failures of single files go to err as they come; FailureReported ends the run.
void RunInfo(const InfoArgs& args, const CommandRun& run);
