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

// sox's names of encodings, as -e takes them: each stands for the --compressor names
// that write it, and the width picks among them. held: those that name an AU encoding
// (offered to the user); otherwise those that name none (taken only to be refused, in
// words that say why).
std::vector<std::string> SoxEncodingNames(bool held);

// The row for what the options asked: bits 0 and empty names when none was given
// (null: the writer's defaults stand). soxEncoding: -e's name, in place of compressor.
// Throws UsageError for a pair no row has, and for -e with --compressor.
const ExportEncoding* ChooseExportEncoding(int32_t bits, const std::string& compressor,
                                           const std::string& soxEncoding = "");
