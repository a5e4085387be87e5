#include "ulaw/sound_compress.h"

#include <cstddef>
#include <cstring>

#include "frame/class_hooks.h"

ulaw_IQelSoundCompress::ulaw_IQelSoundCompress(InstanceHeader* owner) : UlawBufferedFilter(owner) {}

QelResult ulaw_IQelSoundCompress::CheckFormat(IQelValueDict*) { return E_NOTIMPL; }

// first, second and fourth carry nothing this filter needs.
QelResult ulaw_IQelSoundCompress::Setup(int32_t, int32_t, IQelValueDict* formatDict, int32_t) {
  if (formatDict == nullptr) return ErrBadParameter;
  int32_t bits = 0;
  const QelResult r = formatDict->Get(kDictInteger, &bits, sizeof bits, "SoundFormat_iBitsPerSample");
  if (Failed(r)) return r;
  bitsPerSample_ = bits;
  DropBuffered();
  carriedBytes_ = 0;
  return kOk;
}

// Without an output stream nothing can be written: that is the caller's error, and
// everything pending stays for a later call that brings one.
QelResult ulaw_IQelSoundCompress::FlushOutput() {
  if (heldOutput_ == nullptr) return ErrBadParameter;
  uint32_t reported = 0;
  const QelResult r = heldOutput_->Write(outputBuffer_, pendingCount_, &reported);
  if (Failed(r)) return r;
  const uint32_t accepted = AcceptedCount(reported, pendingCount_);
  pendingCount_ -= accepted;
  std::memmove(outputBuffer_, outputBuffer_ + accepted, pendingCount_);
  return kOk;
}

// Codes one block: the rest of the last read, or a new read, limited by the free
// room in outputBuffer_. output is not read: FlushOutput writes to the held stream.
QelResult ulaw_IQelSoundCompress::ConvertStep(IQelByteStream* source, IQelByteStream*) {
  if (bytesLeft_ == 0) {
    uint32_t delivered = 0;
    const QelResult r = ReadInput(source, carriedBytes_, &delivered);
    // At the end of the data a split sample has no second byte coming: drop it.
    if (r == ErrEndOfData) carriedBytes_ = 0;
    if (Failed(r)) return r;
    if (delivered == 0) return kOk;
    carriedBytes_ = 0;
  }
  const uint32_t offset = NextInputOffset();
  const uint32_t n = TakeBlock();
  if (bitsPerSample_ == 16) {
    EncodeLinear16(inputBuffer_ + offset, n / 2);
    if (n % 2 != 0) CarrySplitSample(offset + n - 1);
  } else {
    EncodeLinear8(inputBuffer_ + offset, n);
  }
  if (pendingCount_ == kOutputBufferSize) {
    const QelResult r = FlushOutput();
    if (Failed(r)) return r;
  }
  return kOk;
}

// Input bytes this step consumes: as many as are left, up to the free output room
// (counted in input bytes in both widths). With 16-bit input a count that would cut
// a sample in two is shortened, unless the cut is at the end of the read.
uint32_t ulaw_IQelSoundCompress::TakeBlock() {
  const uint32_t room = kOutputBufferSize - pendingCount_;
  uint32_t n = bytesLeft_ < room ? bytesLeft_ : room;
  if (bitsPerSample_ == 16 && n % 2 != 0 && n < bytesLeft_) --n;
  bytesLeft_ -= n;
  return n;
}

// The loops below inline EncodeSample with the standard table: vector code where it
// takes the lane form, and where it reads the code table, one load, one table read and
// one store a sample. Such a loop, one sample a turn, ran up to 1.5 times slower
// wherever the linker happened to place it across a 64-byte line; four samples a turn
// it runs at the same speed wherever it lies, and a little faster.
void ulaw_IQelSoundCompress::EncodeLinear8(const uint8_t* in, uint32_t count) {
  uint8_t* out = outputBuffer_ + pendingCount_;
#pragma GCC unroll 4
  for (size_t i = 0; i < count; ++i) {
    const int32_t sample = (static_cast<int32_t>(in[i]) - 128) * 256;
    out[i] = static_cast<uint8_t>(EncodeSample(sample, kExponentTable));
  }
  pendingCount_ += count;
}

// Samples are in the host's native order, which is little-endian.
void ulaw_IQelSoundCompress::EncodeLinear16(const uint8_t* in, uint32_t sampleCount) {
  uint8_t* out = outputBuffer_ + pendingCount_;
#pragma GCC unroll 4
  for (size_t i = 0; i < sampleCount; ++i) {
    int16_t sample;
    std::memcpy(&sample, in + 2 * i, sizeof sample);
    out[i] = static_cast<uint8_t>(EncodeSample(sample, kExponentTable));
  }
  pendingCount_ += sampleCount;
}

// A read that ended inside a sample: its first byte waits at the front of
// inputBuffer_ and the next read is placed after it, so the samples that follow keep
// their alignment instead of shifting by one byte.
void ulaw_IQelSoundCompress::CarrySplitSample(uint32_t offset) {
  inputBuffer_[0] = inputBuffer_[offset];
  carriedBytes_ = 1;
}

QelResult QEL_CALL Construct_ulaw_IQelSoundCompress(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelSoundCompress>(instance, interfaceOut);
}
