// What making a libsoxr resampler costs beside converting with it, at the rates of
// bench/compare's batch case (one second of 16 kHz mono to 8000 Hz) and from 44.1 kHz,
// with the settings minihost's Resampler::Open gives (interleaved floats, no dither, the
// high quality of 16-bit sound and the very high of wider): soxr_create alone, a new
// resampler for each second converted, and one resampler made ready again by soxr_clear
// for each, as one kept across the files of a batch would be. libsoxr 0.1.3's
// soxr_clear frees the filter and designs it anew, so that the last two cost the same.
//
//   resampler_setup_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

soxr_t Make(double inRate, double outRate, unsigned long recipe) {
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
  soxr_error_t error = nullptr;
  soxr_t resampler = soxr_create(inRate, outRate, 1, &error, &io, &quality, nullptr);
  return error == nullptr ? resampler : nullptr;
}

// One second of a tone through the resampler, and what it holds flushed out.
size_t ConvertSecond(soxr_t resampler, const std::vector<float>& in, std::vector<float>& out) {
  size_t made = 0;
  size_t taken = 0;
  for (;;) {
    size_t inDone = 0;
    size_t outDone = 0;
    const bool flushing = taken == in.size();
    if (soxr_process(resampler, flushing ? nullptr : in.data() + taken, in.size() - taken, &inDone, out.data(),
                     out.size(), &outDone) != nullptr)
      return made;
    taken += inDone;
    made += outDone;
    if (flushing && outDone == 0) return made;
  }
}

std::vector<float> Tone(double rate) {
  std::vector<float> samples(static_cast<size_t>(rate));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  return samples;
}

void Create(benchmark::State& state, double inRate, unsigned long recipe) {
  for (auto _ : state) {
    soxr_t resampler = Make(inRate, 8000, recipe);
    if (resampler == nullptr) {
      state.SkipWithError("soxr_create failed");
      break;
    }
    soxr_delete(resampler);
  }
}

void NewForEachSecond(benchmark::State& state, double inRate, unsigned long recipe) {
  const std::vector<float> in = Tone(inRate);
  std::vector<float> out(16384);
  for (auto _ : state) {
    soxr_t resampler = Make(inRate, 8000, recipe);
    if (resampler == nullptr) {
      state.SkipWithError("soxr_create failed");
      break;
    }
    benchmark::DoNotOptimize(ConvertSecond(resampler, in, out));
    soxr_delete(resampler);
  }
}

void ClearedForEachSecond(benchmark::State& state, double inRate, unsigned long recipe) {
  const std::vector<float> in = Tone(inRate);
  std::vector<float> out(16384);
  soxr_t resampler = Make(inRate, 8000, recipe);
  if (resampler == nullptr) {
    state.SkipWithError("soxr_create failed");
    return;
  }
  for (auto _ : state) {
    // A flushed resampler takes no more input until it is cleared.
    soxr_clear(resampler);
    benchmark::DoNotOptimize(ConvertSecond(resampler, in, out));
  }
  soxr_delete(resampler);
}

BENCHMARK_CAPTURE(Create, 16k_high, 16000, SOXR_HQ);
BENCHMARK_CAPTURE(NewForEachSecond, 16k_high, 16000, SOXR_HQ);
BENCHMARK_CAPTURE(ClearedForEachSecond, 16k_high, 16000, SOXR_HQ);
BENCHMARK_CAPTURE(Create, 16k_very_high, 16000, SOXR_VHQ);
BENCHMARK_CAPTURE(NewForEachSecond, 16k_very_high, 16000, SOXR_VHQ);
BENCHMARK_CAPTURE(ClearedForEachSecond, 16k_very_high, 16000, SOXR_VHQ);
BENCHMARK_CAPTURE(Create, 44k1_high, 44100, SOXR_HQ);
BENCHMARK_CAPTURE(NewForEachSecond, 44k1_high, 44100, SOXR_HQ);
BENCHMARK_CAPTURE(ClearedForEachSecond, 44k1_high, 44100, SOXR_HQ);

}  // namespace

BENCHMARK_MAIN();
