#include "ulaw/sound_decompress.h"

#include <cstddef>
#include <cstring>

#include "frame/class_hooks.h"

namespace {
// The output format number of mu-law sound from AU data, as the ulaw registration gives it.
constexpr int32_t kUlawOutputFormatId = 1;
}  // namespace

ulaw_IQelSoundDecompress::ulaw_IQelSoundDecompress(InstanceHeader* owner) : UlawBufferedFilter(owner) {}

// Accepts mu-law sound that comes from AU data. The output format is asked for only
// once the sample type matches.
QelResult ulaw_IQelSoundDecompress::CheckFormat(IQelValueDict* formatDict) {
  if (formatDict == nullptr) return ErrBadParameter;
  ClassId sampleType = NullId;
  QelResult r = formatDict->Get(kDictId, &sampleType, sizeof sampleType, "SoundFormat_SampleType");
  if (Failed(r)) return r;
  if (!IdEquals(sampleType, AuClassId)) return ErrFormatNotSupported;
  int32_t outputFormat = 0;
  r = formatDict->Get(kDictInteger, &outputFormat, sizeof outputFormat, "SoundFormat_OutputFormatID");
  if (Failed(r)) return r;
  return outputFormat == kUlawOutputFormatId ? kOk : ErrFormatNotSupported;
}

// first, second and fourth carry nothing this filter needs.
QelResult ulaw_IQelSoundDecompress::Setup(int32_t, int32_t, IQelValueDict* formatDict, int32_t) {
  if (formatDict == nullptr) return ErrBadParameter;
  int32_t channels = 0;
  const QelResult r = formatDict->Get(kDictInteger, &channels, sizeof channels, "SoundFormat_iNumChannels");
  if (Failed(r)) return r;
  channelCount_ = channels;
  DropBuffered();
  headBytesWritten_ = 0;
  return kOk;
}

// Without an output stream nothing can be written: that is the caller's error, and
// everything pending stays for a later call that brings one. Only samples written
// whole leave the buffer; a split one stays, minus the byte already taken.
QelResult ulaw_IQelSoundDecompress::FlushOutput() {
  if (heldOutput_ == nullptr) return ErrBadParameter;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(outputBuffer_);
  const uint32_t offered = 2 * pendingCount_ - headBytesWritten_;
  uint32_t reported = 0;
  const QelResult r = heldOutput_->Write(bytes + headBytesWritten_, offered, &reported);
  if (Failed(r)) return r;
  const uint32_t written = headBytesWritten_ + AcceptedCount(reported, offered);
  const uint32_t wholeSamples = written / 2;
  headBytesWritten_ = written % 2;
  pendingCount_ -= wholeSamples;
  std::memmove(outputBuffer_, outputBuffer_ + wholeSamples, sizeof outputBuffer_[0] * pendingCount_);
  return kOk;
}

// Decodes the rest of the last read, or a new read, buffer by buffer; each full
// buffer is written at once, and decoding stops while the output holds samples back.
// output is not read: FlushOutput writes to the held stream.
QelResult ulaw_IQelSoundDecompress::ConvertStep(IQelByteStream* source, IQelByteStream*) {
  if (bytesLeft_ == 0) {
    uint32_t delivered = 0;
    const QelResult r = ReadInput(source, 0, &delivered);
    if (Failed(r)) return r;
    if (delivered == 0) return kOk;
  }
  do {
    const uint32_t room = kOutputBufferSamples - pendingCount_;
    DecodeBlock(bytesLeft_ < room ? bytesLeft_ : room);
    if (pendingCount_ == kOutputBufferSamples) {
      const QelResult r = FlushOutput();
      if (Failed(r)) return r;
      if (pendingCount_ > 0) return kOk;  // the rest of the read waits for a later call
    }
  } while (bytesLeft_ > 0);
  return kOk;
}

// The loop inlines DecodeSample with the standard table and compiles to vector code.
void ulaw_IQelSoundDecompress::DecodeBlock(uint32_t count) {
  const uint8_t* in = inputBuffer_ + NextInputOffset();
  int16_t* out = outputBuffer_ + pendingCount_;
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(DecodeSample(in[i], kSegmentBias));
  bytesLeft_ -= count;
  pendingCount_ += count;
}

QelResult QEL_CALL Construct_ulaw_IQelSoundDecompress(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelSoundDecompress>(instance, interfaceOut);
}
