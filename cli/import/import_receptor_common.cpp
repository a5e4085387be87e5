/*
 * Turns an offer that cannot be answered into a CommandError held by the sink, so the module gets
 * an error code and the exception can be rethrown later.
 */
#include "cli/import/import_receptor_common.h"

#include <exception>

#include "cli/base/command_error.h"

QelResult AnswerOfferFor(SoundSink& sink, int32_t typeCount, ClassId* types, int32_t compressorCount,
                         ClassId* compressors) {
  if (AnswerOffer(sink.mode(), typeCount, types, compressorCount, compressors)) return kOk;
  return sink.Fail(std::make_exception_ptr(
      CommandError("", "the reader offers no form in which this import can take the sound", ErrNoCommonReceptor)));
}
