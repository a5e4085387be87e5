/*
 * Lends an import's reader one block of memory at a time and hands what is committed to the sink,
 * in the order offer, sound format, then pairs of request and commit.
 */
#include "cli/import/import_buffer_receptor.h"

#include <algorithm>

#include "cli/base/command_error.h"
#include "cli/import/import_receptor_common.h"

ImportBufferReceptor::ImportBufferReceptor(minihost::HostContext& context, SoundSink& sink)
    : HostObject(context), sink_(sink), buffer_(kImportBlockSize) {}

QelResult ImportBufferReceptor::SetClient(IQelUnknown*) { return kOk; }
QelResult ImportBufferReceptor::Notify(int32_t) { return kOk; }

QelResult ImportBufferReceptor::NegotiateFormat(int32_t, int32_t*, int32_t, int32_t, int32_t*, int32_t typeCount,
                                                ClassId* types, int32_t compressorCount, ClassId* compressors) {
  const QelResult r = AnswerOfferFor(sink_, typeCount, types, compressorCount, compressors);
  // The compressor is looked at only after a successful offer. SetSoundFormat picks the layout by
  // this flag, so the offer must come first.
  decoded_ = Succeeded(r) && !IsNullId(compressors[0]);
  return r;
}

// No stream comes to tell its layout: the choice made in the offer does.
QelResult ImportBufferReceptor::SetSoundFormat(const SoundFormat* format) {
  return RunForModule(sink_, [&] {
    sink_.Begin(*format);
    sink_.SetLayout(decoded_ ? minihost::SampleLayout::kHost : minihost::SampleLayout::kStored);
  });
}

QelResult ImportBufferReceptor::RequestBuffer(uint32_t bytesDue, void** bufferOut, uint32_t* sizeOut) {
  // A request for 0 bytes still lends 1, and one larger than the block lends just the block, so
  // the reader must go by *sizeOut.
  lent_ = static_cast<uint32_t>(std::clamp<uint64_t>(bytesDue, 1, buffer_.size()));
  *bufferOut = buffer_.data();
  *sizeOut = lent_;
  return kOk;
}

QelResult ImportBufferReceptor::CommitBuffer(void* buffer, uint32_t count) {
  return RunForModule(sink_, [&] {
    if (buffer != buffer_.data() || count > lent_)
      throw CommandError("", "the reader committed a buffer it was not lent", ErrBadParameter);
    // The next request lends this same memory, so the sink must be done with the bytes when Take
    // returns.
    sink_.Take(buffer_.data(), count);
  });
}
