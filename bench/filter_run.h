// What the codec measurements share: a fixed pseudo-random input, an in-memory
// stream that a filter reads from and writes to, and one filter made ready to
// convert that input to its end, again and again.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/class_hooks.h"
#include "host/qel_results.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/memory_value_dict.h"
#include "tests/support/test_instance.h"
#include "ulaw/filter_tables.h"

inline constexpr size_t kInputBytes = 1 << 20;

inline std::vector<uint8_t> PatternBytes(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

// The test's in-memory stream made ready for runs over input that write outputBytes:
// room for the output made beforehand and no call log, so that a run measures the
// filter and the copying only.
inline void PrepareBenchStream(ByteStreamDouble* stream, size_t outputBytes) {
  stream->log = nullptr;
  stream->written.reserve(outputBytes);
}

// A compressor or decompressor (Table: its table type) set up by one format key, over
// kInputBytes of PatternBytes, expecting outputBytes out of each whole conversion.
template <class Table>
class FilterRun {
 public:
  FilterRun(InterfaceConstructHook hook, const char* key, int32_t value, size_t outputBytes)
      : stream_(PatternBytes(kInputBytes)), outputBytes_(outputBytes) {
    PrepareBenchStream(&stream_, outputBytes);
    format_.PutInt(key, value);
    void* object = nullptr;
    if (hook(instance_.get(), &object) == kOk) filter_ = static_cast<Table*>(object);
  }
  ~FilterRun() {
    if (filter_ != nullptr) filter_->Release();
  }
  FilterRun(const FilterRun&) = delete;
  FilterRun& operator=(const FilterRun&) = delete;

  bool constructed() const { return filter_ != nullptr; }

  // One whole conversion of the input; false unless it ended as a filter should, with
  // all the output written.
  bool ConvertAll() {
    filter_->Setup(0, 0, &format_, 0);
    stream_.Rewind();
    QelResult r = kOk;
    while (r == kOk) r = filter_->Convert(&stream_, &stream_);
    return r == ErrNoOutput && stream_.written.size() == outputBytes_;
  }

 private:
  TestInstance instance_;
  MemoryValueDict format_;
  ByteStreamDouble stream_;
  size_t outputBytes_;
  Table* filter_ = nullptr;
};
