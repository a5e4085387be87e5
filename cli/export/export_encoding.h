// The ways an export can store its samples, as --compressor and --bits name them:
// one row for each pair the writer can write. A new host codec adds its row here and
// the options, their help and their checks follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_types.h"

struct ExportEncoding {
  const char* compressor;  // the --compressor name
  ClassId compressorId;    // what goes into PrefCompressor; NullId for linear samples
  int32_t bits;            // the --bits it writes
};

// Every row, in the order a lone --compressor or a lone --bits picks from: the first
// row with that name or that width.
const std::vector<ExportEncoding>& ExportEncodings();

// The --compressor names and --bits widths of the rows, each once, in table order.
std::vector<std::string> ExportCompressorNames();
std::vector<int32_t> ExportBitWidths();

// The row for what the options asked: bits 0 and an empty name when neither was
// given (null: the writer's defaults stand). Throws UsageError for a pair no row has.
const ExportEncoding* ChooseExportEncoding(int32_t bits, const std::string& compressor);
