// PcmStream: linear sound reshaped: any of the linear codings in, the host's layout
// out, with the channel count, the width and (through the Resampler) the frame rate
// changed. It delivers exactly the frames it announces; a source that ends before
// the frames it was announced with fails the read (ErrSourceEndedEarly). Buffers are fixed at creation; reads of whole
// frames are converted straight into the caller's buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "minihost/convert/pcm_kernels.h"
#include "minihost/convert/resampler.h"
#include "minihost/service_entry.h"
#include "minihost/streams/host_stream.h"
#include "minihost/streams/sound_source.h"

namespace minihost {

struct PcmShape {
  SampleCoding coding;
  int32_t channels;
  int32_t frameRate;
};

class PcmStream final : public ReadOnlyStream<PcmStream, IHostSoundSource> {
 public:
  // source delivers inFrames frames of shape in; the stream delivers *outFrames frames
  // of shape out (whose coding is one of the host's).
  // quality: the resampler's, where the rates differ.
  static QelResult Create(HostContext& context, IQelByteStream* source, const PcmShape& in, int64_t inFrames,
                          const PcmShape& out, IQelByteStream** stream, int64_t* outFrames,
                          ResampleQuality quality = ResampleQuality::kAutomatic);
  ~PcmStream();

  // Triangular dither of one step at the output's width before every sample is
  // rounded to a narrower integer width than it had (a narrower coding, a float, or
  // the resampler's output). Off unless asked for; then the same input always gives the
  // same output (the noise comes from a fixed seed).
  void EnableDither();

  // Every sample multiplied by factor (a level change) before it is dithered and
  // stored, so that what the change pushes past the output's range counts as clipped.
  // The samples go through floats at full scale, as the resampler's do: a 32-bit
  // integer source keeps a float's 24 bits of precision. Peak() then tells the largest
  // magnitude the stream delivered before the factor.
  void EnableGain(double factor);
  // The stream only measures: it delivers nothing of use (its bytes are left unset) and
  // counts no clipped sample, but Peak() tells what the same stream with EnableGain
  // would have scaled. For a first pass that finds a sound's peak.
  void MeasureOnly();
  double Peak() const { return peak_; }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

  SampleLayout QEL_CALL Layout() override { return SampleLayout::kHost; }

  // Output frames for inFrames at inRate when converted to outRate (rounded).
  static int64_t FramesAtRate(int64_t inFrames, int32_t inRate, int32_t outRate);

  // The channels the resampler converts: the fewer of the two, so that channels are
  // mixed down before the rate changes and copied up after it (a mono source made
  // 1024 channels is filtered once, not 1024 times).
  static int ResampledChannels(const PcmShape& in, const PcmShape& out);
  // Whether the sound is wider than 16 bits on either side, which the resampler's
  // automatic quality converts at its very high recipe.
  static bool ResamplesWide(const PcmShape& in, const PcmShape& out);

  static constexpr uint32_t kInputBufferBytes = 64 * 1024;
  static constexpr int32_t kMaxChannels = 1024;

 private:
  PcmStream(HostContext& context, IQelByteStream* source, const PcmShape& in, int64_t inFrames, const PcmShape& out,
            int64_t outFrames);

  QelResult Produce(uint8_t* out, int64_t frames);
  QelResult ProduceSameShape(uint8_t* out, int64_t frames);
  QelResult ProduceConverted(uint8_t* out, int64_t frames);
  void ConvertChunk(size_t frames, uint8_t* out);
  QelResult ProduceResampled(uint8_t* out, int64_t frames);
  // count resampled frames (dithered in place), copied up to the output's channels
  // where it has more.
  void StoreResampled(float* frames, int64_t count, uint8_t* out);
  // samples at full scale, dithered where asked, as samples of the output's coding.
  void StoreFloats(float* samples, size_t count, uint8_t* out);
  // Reads up to frames whole frames into dst; fewer only at the source's end.
  QelResult ReadFrames(uint8_t* dst, int64_t frames, int64_t* got);
  void FillSilence(uint8_t* out, int64_t frames) const;

  IQelByteStream* source_;
  PcmShape in_;
  PcmShape out_;
  int inFrameBytes_;
  int outFrameBytes_;
  int64_t inFrames_;
  int64_t inRead_ = 0;
  int64_t sourceBytes_ = 0;  // read from the source, to go back by
  bool inputEnded_ = false;
  int64_t outFrames_;
  int64_t outDone_ = 0;  // whole frames produced
  int64_t pos_ = 0;      // bytes delivered
  QelResult deferred_ = kOk;

  std::unique_ptr<uint8_t[]> inBuffer_;
  int64_t inCapacity_;                // frames
  std::unique_ptr<uint8_t[]> spill_;  // one output frame, for reads that end inside one
  int spillPos_ = 0;
  int spillLen_ = 0;

  // Resampling only.
  std::unique_ptr<Resampler> resampler_;
  std::unique_ptr<float[]> mid_;  // input frames at the source rate, ResampledChannels wide
  int64_t midPos_ = 0;
  int64_t midLen_ = 0;
  std::unique_ptr<float[]> resampled_;
  int64_t resampledCapacity_ = 0;
  int64_t resPos_ = 0;
  int64_t resLen_ = 0;
  bool flushed_ = false;
  std::unique_ptr<float[]> widened_;  // kWidenedFrames output frames, where channels are added

  // Gain and measuring only.
  bool scaled_ = false;  // samples go through floats and are multiplied by gain_
  bool measureOnly_ = false;
  double gain_ = 1.0;
  double peak_ = 0.0;

  // Dither only.
  bool dither_ = false;
  static constexpr uint64_t kNoiseSeed = 0x9E3779B97F4A7C15ull;
  uint64_t noiseState_ = kNoiseSeed;
};

}  // namespace minihost
