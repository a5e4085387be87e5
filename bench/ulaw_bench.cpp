// Convert throughput of the ulaw compressor and decompressor over in-memory streams,
// in bytes of input per second, beside the practical limit: a plain table loop over
// the same buffer (256 entries to decode, 65536 or 256 to encode). The stream-traffic
// rows show what the streams' own copying costs, without any coding.
//
//   ulaw_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/class_hooks.h"
#include "host/qel_results.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"
#include "ulaw/filter_tables.h"
#include "ulaw/mulaw_coding.h"

namespace {

constexpr size_t kInputBytes = 1 << 20;

std::vector<uint8_t> PatternBytes(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

// Reads from a fixed buffer and writes into a fixed buffer, as a host memory stream
// would; Rewind starts both over.
class MemoryStream final : public Counted<IQelByteStream> {
 public:
  explicit MemoryStream(const std::vector<uint8_t>* in, size_t outCapacity) : in_(in), out_(outCapacity) {}
  void Rewind() {
    readPos_ = 0;
    writePos_ = 0;
  }
  size_t written() const { return writePos_; }

  QelResult QEL_CALL Open(int32_t, int32_t) override { return kOk; }
  QelResult QEL_CALL Close() override { return kOk; }
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    const size_t left = in_->size() - readPos_;
    if (left == 0) return ErrEndOfData;
    const uint32_t n = static_cast<uint32_t>(left < count ? left : count);
    std::memcpy(buffer, in_->data() + readPos_, n);
    readPos_ += n;
    *doneOut = n;
    return kOk;
  }
  QelResult QEL_CALL Skip(uint32_t, uint32_t*) override { return E_NOTIMPL; }
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    const size_t room = out_.size() - writePos_;
    const uint32_t n = static_cast<uint32_t>(room < count ? room : count);
    std::memcpy(out_.data() + writePos_, buffer, n);
    writePos_ += n;
    *doneOut = n;
    return kOk;
  }
  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    *posOut = static_cast<int32_t>(readPos_);
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    *endOut = static_cast<int32_t>(in_->size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override { return kOk; }

 private:
  const std::vector<uint8_t>* in_;
  std::vector<uint8_t> out_;
  size_t readPos_ = 0;
  size_t writePos_ = 0;
};

template <class Table>
void RunFilter(benchmark::State& state, InterfaceConstructHook hook, const char* key, int32_t value,
               size_t outputBytes) {
  const std::vector<uint8_t> input = PatternBytes(kInputBytes);
  TestInstance instance;
  void* object = nullptr;
  if (hook(instance.get(), &object) != kOk) {
    state.SkipWithError("construction failed");
    return;
  }
  auto* filter = static_cast<Table*>(object);
  MemoryValueDict format;
  format.PutInt(key, value);
  MemoryStream stream(&input, outputBytes);

  for (auto _ : state) {
    filter->Setup(0, 0, &format, 0);
    stream.Rewind();
    QelResult r = kOk;
    while (r == kOk) r = filter->Convert(&stream, &stream);
    if (r != ErrNoOutput || stream.written() != outputBytes) {
      state.SkipWithError("conversion did not complete");
      break;
    }
    benchmark::ClobberMemory();
  }
  filter->Release();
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
  RunFilter<UlawCompressTable>(state, Construct_ulaw_IQelSoundCompress, "SoundFormat_iBitsPerSample", 8,
                               kInputBytes);
}

// The streams' own share of a conversion: the same reads of 32768 bytes and writes
// of the filter's output size (8192 bytes per 4096 input bytes when decoding, 2048
// when compressing 16-bit input), with no coding in between.
void RunStreamTraffic(benchmark::State& state, uint32_t inputPerWrite, uint32_t writeSize) {
  const std::vector<uint8_t> input = PatternBytes(kInputBytes);
  const size_t outputBytes = kInputBytes / inputPerWrite * writeSize;
  MemoryStream stream(&input, outputBytes);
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
