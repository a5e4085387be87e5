// The three forms in which an import can take an AU file's sound, and how a receptor
// asks for each: by what it leaves in entry 0 of the reader's two offered lists.
#pragma once

#include <cstdint>

#include "host/qel_types.h"

enum class ImportMode {
  kDecoded,  // linear sound in the host's layout
  kData,     // the sound data as stored in the file
  kFile,     // every byte of the file
};

// Writes the receptor's answer for mode into entry 0 of the lists. A decoded import
// takes the first compressor offered, if the sound has one (linear sound has none and
// comes as stored); a whole-file import takes the first sample type offered.
// Returns false when the offer has no entry to answer with.
bool AnswerOffer(ImportMode mode, int32_t typeCount, ClassId* types, int32_t compressorCount, ClassId* compressors);
