// Convert throughput of the ulaw compressor and decompressor over in-memory streams,
// in bytes of input per second, beside the practical limit: a plain table loop over
// the same buffer (256 entries to decode, 65536 or 256 to encode). The stream-traffic
// rows show what the streams' own copying costs, without any coding.
//
//   ulaw_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/filter_run.h"
#include "ulaw/mulaw_coding.h"

namespace {

template <class Table>
void RunFilter(benchmark::State& state, InterfaceConstructHook hook, const char* key, int32_t value,
               size_t outputBytes) {
  FilterRun<Table> run(hook, key, value, outputBytes);
  if (!run.constructed()) {
    state.SkipWithError("construction failed");
    return;
  }
  for (auto _ : state) {
    if (!run.ConvertAll()) {
      state.SkipWithError("conversion did not complete");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInputBytes));
}

void BM_DecompressConvert(benchmark::State& state) {
  RunFilter<UlawDecompressTable>(state, Construct_ulaw_IQelSoundDecompress, "SoundFormat_iNumChannels", 1,
                                 2 * kInputBytes);
}

void BM_CompressConvert16(benchmark::State& state) {
  RunFilter<UlawCompressTable>(state, Construct_ulaw_IQelSoundCompress, "SoundFormat_iBitsPerSample", 16,
                               kInputBytes / 2);
}

void BM_CompressConvert8(benchmark::State& state) {
  RunFilter<UlawCompressTable>(state, Construct_ulaw_IQelSoundCompress, "SoundFormat_iBitsPerSample", 8, kInputBytes);
}

// The streams' own share of a conversion: the same reads of 32768 bytes and writes
// of the filter's output size (8192 bytes per 4096 input bytes when decoding, 2048
// when compressing 16-bit input), with no coding in between.
void RunStreamTraffic(benchmark::State& state, uint32_t inputPerWrite, uint32_t writeSize) {
  ByteStreamDouble stream(PatternBytes(kInputBytes));
  PrepareBenchStream(&stream, kInputBytes / inputPerWrite * writeSize);
  std::vector<uint8_t> readBuffer(32768);
  std::vector<uint8_t> writeBuffer(writeSize, 0x55);
  for (auto _ : state) {
    stream.Rewind();
    uint32_t got = 0;
    while (stream.Read(readBuffer.data(), 32768, &got) == kOk) {
      for (uint32_t done = 0; done < got; done += inputPerWrite) {
        uint32_t accepted = 0;
        stream.Write(writeBuffer.data(), writeSize, &accepted);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInputBytes));
}

void BM_DecompressStreamTraffic(benchmark::State& state) { RunStreamTraffic(state, 4096, 8192); }
void BM_Compress16StreamTraffic(benchmark::State& state) { RunStreamTraffic(state, 4096, 2048); }

// The limit for decoding: one read of a 256-entry table per byte.
void BM_DecodeTableLoop(benchmark::State& state) {
  const std::vector<uint8_t> input = PatternBytes(kInputBytes);
  int16_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<int16_t>(DecodeSample(c, kSegmentBias));
  std::vector<int16_t> out(kInputBytes);
  for (auto _ : state) {
    const uint8_t* in = input.data();
    int16_t* o = out.data();
    for (size_t i = 0; i < kInputBytes; ++i) o[i] = table[in[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInputBytes));
}

// The limit for 16-bit encoding: one read of a 65536-entry table per sample.
void BM_EncodeTableLoop16(benchmark::State& state) {
  const std::vector<uint8_t> input = PatternBytes(kInputBytes);
  std::vector<uint8_t> table(65536);
  for (int32_t s = -32768; s <= 32767; ++s)
    table[static_cast<uint16_t>(s)] = static_cast<uint8_t>(EncodeSample(s, kExponentTable));
  std::vector<uint8_t> out(kInputBytes / 2);
  for (auto _ : state) {
    const uint8_t* in = input.data();
    uint8_t* o = out.data();
    for (size_t i = 0; i < kInputBytes / 2; ++i) o[i] = table[static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8)];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInputBytes));
}

// The limit for 8-bit encoding: one read of a 256-entry table per byte.
void BM_EncodeTableLoop8(benchmark::State& state) {
  const std::vector<uint8_t> input = PatternBytes(kInputBytes);
  uint8_t table[256];
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(EncodeSample((b - 128) * 256, kExponentTable));
  std::vector<uint8_t> out(kInputBytes);
  for (auto _ : state) {
    const uint8_t* in = input.data();
    uint8_t* o = out.data();
    for (size_t i = 0; i < kInputBytes; ++i) o[i] = table[in[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kInputBytes));
}

}  // namespace

BENCHMARK(BM_DecodeTableLoop);
BENCHMARK(BM_DecompressStreamTraffic);
BENCHMARK(BM_DecompressConvert);
BENCHMARK(BM_EncodeTableLoop16);
BENCHMARK(BM_Compress16StreamTraffic);
BENCHMARK(BM_CompressConvert16);
BENCHMARK(BM_EncodeTableLoop8);
BENCHMARK(BM_CompressConvert8);

BENCHMARK_MAIN();
