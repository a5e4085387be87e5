// What `export` is asked, as its options fill it in, and its check and run.
#pragma once

#include <cstdint>
#include <string>

#include "cli/batch/batch_args.h"
#include "cli/command.h"
#include "cli/files/raw_input_format.h"

// A frame rate or channel count for an export: the writer's default, the source's
// own ("keep"), or a number.
struct ShapeChoice {
  enum class Kind { kWriterDefault, kKeep, kValue };
  Kind kind = Kind::kWriterDefault;
  int32_t value = 0;
};

struct ExportArgs {
  std::string in;
  std::string out;
  ShapeChoice rate;
  ShapeChoice channels;
  int32_t bits = 0;        // 0: not given
  std::string compressor;  // empty: not given
  std::string type;        // "au", "ul" or "al"; empty: OUT's name decides
  std::string encoding;    // -e, sox's name of the encoding; empty: not given
  std::string quality;     // --quality q|l|m|h|v; empty: not given
  bool dither = false;     // triangular dither where samples are narrowed
  double gainDb = 0;       // --gain: a level change in dB
  bool gainGiven = false;
  bool normalize = false;  // --norm: the peak made normDb dBFS
  double normDb = 0;
  RawInput rawInput;  // --input given (its type set): IN holds headerless samples of this shape
  BatchArgs batch;
};

// What the line asks that no module is needed to refuse; throws UsageError.
void CheckExportArgs(const ExportArgs& args);
void RunExport(const ExportArgs& args, const CommandRun& run);
