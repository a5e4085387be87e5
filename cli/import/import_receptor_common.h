// What the two import receptors share: their block size, the answer to the offer, and
// how their calls hand a failure back to the module.
#pragma once

#include <cstdint>
#include <exception>

#include "cli/import/sound_sink.h"
#include "host/qel_types.h"

// Large enough that the calls per block cost nothing next to the copying, small enough
// to keep memory flat and to stay in the processor's cache; every page of it is a
// page fault at start-up.
inline constexpr uint32_t kImportBlockSize = 64 * 1024;

// Answers the reader's offer as the sink's mode asks; a failure when it cannot.
QelResult AnswerOfferFor(SoundSink& sink, int32_t typeCount, ClassId* types, int32_t compressorCount,
                         ClassId* compressors);

// Runs step, a receptor call's work, which throws CommandError when it cannot go on:
// no exception may reach the module, so the sink keeps it (to be thrown once the
// module has returned) and the module is answered with its code.
template <class Step>
QelResult RunForModule(SoundSink& sink, Step&& step) {
  try {
    step();
    return kOk;
  } catch (...) {
    return sink.Fail(std::current_exception());
  }
}
