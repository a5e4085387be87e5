/*
 * Carries one sound from the reader to the sink. The format comes first and opens the sink; the
 * stream is then read to its end inside SetSoundStream, block by block. Both steps run under
 * RunForModule, so a failure stays in the sink and the module sees only a code.
 */
#include "cli/import/import_stream_receptor.h"

#include <algorithm>

#include "cli/base/command_error.h"
#include "cli/import/import_receptor_common.h"

namespace {
// A stream that keeps answering with nothing is taken as stopped, so the run ends.
constexpr int kMaxEmptyReads = 1000;
}  // namespace

ImportStreamReceptor::ImportStreamReceptor(minihost::HostContext& context, SoundSink& sink)
    : HostObject(context), sink_(sink), buffer_(kImportBlockSize) {}

QelResult ImportStreamReceptor::SetClient(IQelUnknown*) { return kOk; }
QelResult ImportStreamReceptor::Notify(int32_t) { return kOk; }

QelResult ImportStreamReceptor::NegotiateFormat(int32_t, int32_t*, int32_t, int32_t, int32_t*, int32_t typeCount,
                                                ClassId* types, int32_t compressorCount, ClassId* compressors) {
  return AnswerOfferFor(sink_, typeCount, types, compressorCount, compressors);
}

QelResult ImportStreamReceptor::SetSoundFormat(const SoundFormat* format) {
  return RunForModule(sink_, [&] {
    format_ = *format;
    sink_.Begin(*format);
  });
}

QelResult ImportStreamReceptor::SetSoundStream(IQelByteStream* stream) {
  if (!stream) return kOk;
  return RunForModule(sink_, [&] {
    // Has to follow Begin, whose format and unit SetLayout builds on, and precede the first Take,
    // which converts by the layout.
    sink_.SetLayout(minihost::ResolveSampleLayout(format_, stream));
    Drain(stream);
  });
}

void ImportStreamReceptor::Drain(IQelByteStream* stream) {
  int emptyReads = 0;
  // Before Begin remaining() is 0, so a stream that comes without a format is not read at all.
  while (sink_.remaining() > 0) {
    // With 100000 bytes to come, the first read asks for 65536 and, if that is filled, the next
    // for 34464.
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(sink_.remaining(), buffer_.size()));
    uint32_t got = 0;
    const QelResult r = stream->Read(buffer_.data(), want, &got);
    if (r == ErrEndOfData) return;  // the sink tells whether it ended early
    if (r == minihost::ErrSourceEndedEarly) throw CommandError("", kCutShortWhileRead, r);
    ::Check(r, "", "reading the sound failed");
    if (got > want) throw CommandError("", "the sound stream delivered more than was asked", ErrBadParameter);
    if (got == 0) {
      // A run of 1000 empty reads is borne and the next one throws; a read that delivers starts
      // the count again.
      if (++emptyReads > kMaxEmptyReads) throw CommandError("", "the sound stream stopped delivering", ErrNoOutput);
      continue;
    }
    emptyReads = 0;
    sink_.Take(buffer_.data(), got);
  }
}

QelResult ImportStreamReceptor::SetExtra(IQelUnknown*) { return kOk; }

// The sound went to the sink as it came; nothing is kept to hand out.
QelResult ImportStreamReceptor::GetReceived(IQelByteStream** soundStreamOut, IQelValueDict** formatDictOut,
                                            IQelUnknown** extraOut) {
  if (soundStreamOut) *soundStreamOut = nullptr;
  if (formatDictOut) *formatDictOut = nullptr;
  if (extraOut) *extraOut = nullptr;
  return kOk;
}
