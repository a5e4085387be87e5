#include "minihost/convert/pcm_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {

// Resampler calls in a row that neither take nor give a frame before it counts as stuck.
constexpr int kMaxIdleSteps = 64;

// The resampler's output block is the same whatever the ratio: one sized for what a
// full input block can become would be gigabytes at a ratio of 1 to 70000. The
// resampler keeps what does not fit for the next call.
constexpr int64_t kResampledFrames = 16384;

// Resampled frames widened to the output's channels at a time, where channels are added.
constexpr int64_t kWidenedFrames = 256;

}  // namespace

int64_t PcmStream::FramesAtRate(int64_t inFrames, int32_t inRate, int32_t outRate) {
  if (inRate == outRate) return inFrames;
  return (inFrames * outRate + inRate / 2) / inRate;
}

QelResult PcmStream::Create(HostContext& context, IQelByteStream* source, const PcmShape& in, int64_t inFrames,
                            const PcmShape& out, IQelByteStream** stream, int64_t* outFrames, ResampleQuality quality) {
  *stream = nullptr;
  if (in.channels <= 0 || out.channels <= 0 || in.channels > kMaxChannels || out.channels > kMaxChannels)
    return ErrFormatNotSupported;
  if (in.frameRate <= 0 || out.frameRate <= 0) return ErrFormatNotSupported;
  if (inFrames < 0) return ErrBadParameter;
  const int64_t frames = FramesAtRate(inFrames, in.frameRate, out.frameRate);
  // The resampler is ready before the stream is made, so that a stream is never left
  // half made.
  std::unique_ptr<Resampler> resampler;
  if (in.frameRate != out.frameRate) {
    resampler = std::make_unique<Resampler>();
    if (QelResult r =
            resampler->Open(in.frameRate, out.frameRate, ResampledChannels(in, out), ResamplesWide(in, out), quality))
      return r;
  }
  auto* s = new PcmStream(context, source, in, inFrames, out, frames);
  s->resampler_ = std::move(resampler);
  *stream = s;
  *outFrames = frames;
  return kOk;
}

PcmStream::PcmStream(HostContext& context, IQelByteStream* source, const PcmShape& in, int64_t inFrames,
                     const PcmShape& out, int64_t outFrames)
    : ReadOnlyStream(context),
      source_(source),
      in_(in),
      out_(out),
      inFrameBytes_(BytesOf(in.coding) * in.channels),
      outFrameBytes_(BytesOf(out.coding) * out.channels),
      inFrames_(inFrames),
      outFrames_(outFrames) {
  source_->AddRef();
  inCapacity_ = std::max<int64_t>(1, kInputBufferBytes / inFrameBytes_);
  inBuffer_.reset(new uint8_t[static_cast<size_t>(inCapacity_ * inFrameBytes_)]);
  spill_.reset(new uint8_t[static_cast<size_t>(outFrameBytes_)]);
  if (in.frameRate != out.frameRate) {
    const int64_t channels = ResampledChannels(in, out);
    mid_.reset(new float[static_cast<size_t>(inCapacity_ * channels)]);
    resampledCapacity_ = kResampledFrames;
    resampled_.reset(new float[static_cast<size_t>(resampledCapacity_ * channels)]);
    if (channels < out.channels) widened_.reset(new float[static_cast<size_t>(kWidenedFrames * out.channels)]);
  }
}

PcmStream::~PcmStream() { source_->Release(); }

bool PcmStream::ResamplesWide(const PcmShape& in, const PcmShape& out) {
  return IsFloat(in.coding) || IsFloat(out.coding) || BitsOf(in.coding) > 16 || BitsOf(out.coding) > 16;
}

int PcmStream::ResampledChannels(const PcmShape& in, const PcmShape& out) {
  return std::min(in.channels, out.channels);
}

void PcmStream::StoreResampled(float* frames, int64_t count, uint8_t* out) {
  const int channels = ResampledChannels(in_, out_);
  if (channels == out_.channels) {
    StoreFloats(frames, static_cast<size_t>(count * channels), out);
    return;
  }
  // The channels are copied up as FramesToFloats copies them (channel j from j mod the
  // source's channels), from floats to floats, which changes no value.
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(count - done, kWidenedFrames);
    FramesToFloats(SampleCoding::kFloat32Little, reinterpret_cast<const uint8_t*>(frames + done * channels),
                   static_cast<size_t>(n), channels, out_.channels, widened_.get());
    StoreFloats(widened_.get(), static_cast<size_t>(n * out_.channels), out + done * outFrameBytes_);
    done += n;
  }
}

void PcmStream::EnableDither() {
  if (IsFloat(out_.coding)) return;  // a float keeps what it is given
  const bool narrowed = resampler_ != nullptr || IsFloat(in_.coding) || BitsOf(in_.coding) > BitsOf(out_.coding);
  if (!narrowed) return;
  dither_ = true;
  if (!mid_) mid_.reset(new float[static_cast<size_t>(inCapacity_ * out_.channels)]);
}

void PcmStream::EnableGain(double factor) {
  scaled_ = true;
  gain_ = factor;
  if (!mid_) mid_.reset(new float[static_cast<size_t>(inCapacity_ * out_.channels)]);
}

void PcmStream::MeasureOnly() {
  EnableGain(1.0);
  measureOnly_ = true;
}

void PcmStream::StoreFloats(float* samples, size_t count, uint8_t* out) {
  if (scaled_) {
    float peak = static_cast<float>(peak_);
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));  // a NaN is passed over
    peak_ = peak;
    if (measureOnly_) return;
    if (gain_ != 1.0) {
      const auto gain = static_cast<float>(gain_);
      for (size_t i = 0; i < count; ++i) samples[i] *= gain;
    }
  }
  if (dither_) {
    // Two uniform values in [0, 1) a step wide, subtracted: triangular noise of one
    // step either way, from a xorshift generator.
    const double step = 1.0 / static_cast<double>(int64_t{1} << (BitsOf(out_.coding) - 1));
    auto uniform = [this]() {
      noiseState_ ^= noiseState_ << 13;
      noiseState_ ^= noiseState_ >> 7;
      noiseState_ ^= noiseState_ << 17;
      return static_cast<double>(noiseState_ >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(samples[i] + (uniform() - uniform()) * step);
  }
  context().run().SamplesClipped(FloatsToSamples(samples, count, out_.coding, out));
}

QelResult PcmStream::ReadFrames(uint8_t* dst, int64_t frames, int64_t* got) {
  *got = 0;
  frames = std::min(frames, inFrames_ - inRead_);
  const int64_t want = frames * inFrameBytes_;
  int64_t have = 0;
  while (!inputEnded_ && have < want) {
    uint32_t n = 0;
    const QelResult r = source_->Read(dst + have, static_cast<uint32_t>(want - have), &n);
    if (r == ErrEndOfData || (r == kOk && n == 0)) {
      inputEnded_ = true;
      break;
    }
    if (r != kOk) return r;
    sourceBytes_ += n;
    have += std::min<int64_t>(n, want - have);
  }
  // A frame cut off by the source's end is not a frame.
  *got = have / inFrameBytes_;
  inRead_ += *got;
  if (inRead_ == inFrames_) inputEnded_ = true;
  // A source that ends before the frames it announced fails the conversion: making up
  // the rest with silence would pass a damaged sound off as a whole one.
  if (inputEnded_ && inRead_ < inFrames_) return ErrSourceEndedEarly;
  return kOk;
}

void PcmStream::FillSilence(uint8_t* out, int64_t frames) const {
  std::memset(out, SilenceByte(out_.coding), static_cast<size_t>(frames * outFrameBytes_));
}

QelResult PcmStream::ProduceSameShape(uint8_t* out, int64_t frames) {
  int64_t got = 0;
  if (QelResult r = ReadFrames(out, frames, &got)) return r;
  RecodeInPlace(in_.coding, out_.coding, out, static_cast<size_t>(got * in_.channels));
  return got == frames ? kOk : ErrSourceEndedEarly;
}

// The source converted chunk by chunk, each as ConvertChunk makes it.
QelResult PcmStream::ProduceConverted(uint8_t* out, int64_t frames) {
  int64_t done = 0;
  while (done < frames) {
    int64_t got = 0;
    if (QelResult r = ReadFrames(inBuffer_.get(), std::min(frames - done, inCapacity_), &got)) return r;
    if (got == 0) break;
    ConvertChunk(static_cast<size_t>(got), out + done * outFrameBytes_);
    done += got;
  }
  return done == frames ? kOk : ErrSourceEndedEarly;
}

// Straight from the source's coding to the output's; with dither or a gain, through
// floats at full scale, so that the noise and the gain go in before the samples are
// rounded.
void PcmStream::ConvertChunk(size_t frames, uint8_t* out) {
  if (dither_ || scaled_) {
    FramesToFloats(in_.coding, inBuffer_.get(), frames, in_.channels, out_.channels, mid_.get());
    StoreFloats(mid_.get(), frames * static_cast<size_t>(out_.channels), out);
    return;
  }
  context().run().SamplesClipped(
      ConvertFrames(in_.coding, out_.coding, inBuffer_.get(), frames, in_.channels, out_.channels, out));
}

QelResult PcmStream::ProduceResampled(uint8_t* out, int64_t frames) {
  const int resampledChannels = ResampledChannels(in_, out_);
  int64_t done = 0;
  int idle = 0;
  while (done < frames) {
    if (resPos_ < resLen_) {
      const int64_t n = std::min(resLen_ - resPos_, frames - done);
      StoreResampled(resampled_.get() + resPos_ * resampledChannels, n, out + done * outFrameBytes_);
      resPos_ += n;
      done += n;
      continue;
    }
    if (flushed_) break;
    if (midPos_ == midLen_ && !inputEnded_) {
      int64_t got = 0;
      if (QelResult r = ReadFrames(inBuffer_.get(), inCapacity_, &got)) return r;
      FramesToFloats(in_.coding, inBuffer_.get(), static_cast<size_t>(got), in_.channels, resampledChannels,
                     mid_.get());
      midPos_ = 0;
      midLen_ = got;
    }
    size_t consumed = 0;
    size_t produced = 0;
    QelResult r;
    if (midPos_ < midLen_) {
      r = resampler_->Process(mid_.get() + midPos_ * resampledChannels, static_cast<size_t>(midLen_ - midPos_),
                              &consumed, resampled_.get(), static_cast<size_t>(resampledCapacity_), &produced);
    } else {
      // The input has ended: what the resampler still holds comes out now.
      r = resampler_->Process(nullptr, 0, &consumed, resampled_.get(), static_cast<size_t>(resampledCapacity_),
                              &produced);
      if (r == kOk && produced == 0) flushed_ = true;
    }
    if (r != kOk) return r;
    midPos_ += static_cast<int64_t>(consumed);
    resPos_ = 0;
    resLen_ = static_cast<int64_t>(produced);
    if (consumed == 0 && produced == 0 && !flushed_ && ++idle == kMaxIdleSteps) return ErrNoOutput;
    if (consumed != 0 || produced != 0) idle = 0;
  }
  // The whole input was read: the frames the resampler falls short of the rounded
  // count it was announced by (a few at most, from its filter's edges) are silence.
  if (done < frames) FillSilence(out + done * outFrameBytes_, frames - done);
  return kOk;
}

QelResult PcmStream::Produce(uint8_t* out, int64_t frames) {
  if (resampler_) return ProduceResampled(out, frames);
  if (!dither_ && !scaled_ && in_.channels == out_.channels && RecodesInPlace(in_.coding, out_.coding))
    return ProduceSameShape(out, frames);
  return ProduceConverted(out, frames);
}

QelResult QEL_CALL PcmStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    if (deferred_ != kOk) return deferred_;
    const int64_t total = outFrames_ * outFrameBytes_;
    if (pos_ >= total) return ErrEndOfData;
    const int64_t limit = std::min<int64_t>(count, total - pos_);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    QelResult result = kOk;
    while (done < limit) {
      if (spillPos_ < spillLen_) {
        const int n = static_cast<int>(std::min<int64_t>(spillLen_ - spillPos_, limit - done));
        std::memcpy(out + done, spill_.get() + spillPos_, static_cast<size_t>(n));
        spillPos_ += n;
        done += n;
        continue;
      }
      const int64_t whole = (limit - done) / outFrameBytes_;
      if (whole > 0) {
        if ((result = Produce(out + done, whole)) != kOk) break;
        outDone_ += whole;
        done += whole * outFrameBytes_;
      } else {
        // The caller's buffer ends inside a frame: make the frame aside.
        if ((result = Produce(spill_.get(), 1)) != kOk) break;
        outDone_ += 1;
        spillPos_ = 0;
        spillLen_ = outFrameBytes_;
      }
    }
    pos_ += done;
    *doneOut = static_cast<uint32_t>(done);
    if (result != kOk) {
      if (done == 0) return result;
      deferred_ = result;
    }
    return kOk;
  });
}

QelResult QEL_CALL PcmStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    uint8_t scratch[4096];
    while (*doneOut < count) {
      uint32_t n = 0;
      const QelResult r = Read(scratch, std::min<uint32_t>(count - *doneOut, sizeof scratch), &n);
      if (r != kOk) return *doneOut > 0 && r == ErrEndOfData ? kOk : r;
      *doneOut += n;
    }
    return kOk;
  });
}

QelResult QEL_CALL PcmStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL PcmStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    // A converter runs forward: it stays where it is, or, without a resampler (whose
    // filter holds what it was given), goes back to its start where its source goes
    // back to where it stood, so that a sound can be read twice.
    if (pos == pos_) return kOk;
    if (pos != 0 || resampler_) return ErrBadParameter;
    int32_t at = 0;
    if (QelResult r = source_->GetPosition(&at)) return r;
    if (QelResult r = source_->SetPosition(static_cast<int32_t>(at - sourceBytes_))) return r;
    sourceBytes_ = 0;
    inRead_ = 0;
    inputEnded_ = false;
    outDone_ = 0;
    pos_ = 0;
    deferred_ = kOk;
    spillPos_ = spillLen_ = 0;
    noiseState_ = kNoiseSeed;
    peak_ = 0;
    return kOk;
  });
}

QelResult QEL_CALL PcmStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(outFrames_ * outFrameBytes_);
    return kOk;
  });
}

}  // namespace minihost
