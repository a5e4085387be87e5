// What the two import receptors share: their block size, and the answer to the offer.
#pragma once

#include <cstdint>

#include "host/qel_types.h"
#include "tools/sound_sink.h"

// Large enough that the calls per block cost nothing next to the copying, small enough
// to keep memory flat and to stay in the processor's cache; every page of it is a
// page fault at start-up.
inline constexpr uint32_t kImportBlockSize = 64 * 1024;

// Answers the reader's offer as the sink's mode asks; a failure when it cannot.
QelResult AnswerOfferFor(SoundSink& sink, int32_t typeCount, ClassId* types, int32_t compressorCount,
                         ClassId* compressors);
