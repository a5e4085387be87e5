// What `import` is asked, as its options fill it in, and its check and run.
#pragma once

#include <string>

#include "cli/batch/batch_args.h"
#include "cli/command.h"
#include "cli/files/raw_input_format.h"

struct ImportArgs {
  std::string in;
  std::string out;
  std::string receptor;  // "stream" or "buffer"; its record gives the default
  std::string mode;      // "decoded", "data" or "file"; its record gives the default
  std::string type;      // "wav" or "raw"; empty: OUT's name decides
  RawInput rawInput;     // --input given (its type set): IN holds headerless sound of this shape
  BatchArgs batch;
};

// What the line asks that no module is needed to refuse; throws UsageError.
void CheckImportArgs(const ImportArgs& args);
void RunImport(const ImportArgs& args, const CommandRun& run);
