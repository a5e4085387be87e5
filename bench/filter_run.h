// What the codec measurements share: a fixed pseudo-random input, an in-memory
// stream that a filter reads from and writes to, and one filter made ready to
// convert that input to its end, again and again.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/class_hooks.h"
#include "host/qel_results.h"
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

// A compressor or decompressor (Table: its table type) set up by one format key, over
// kInputBytes of PatternBytes, expecting outputBytes out of each whole conversion.
template <class Table>
class FilterRun {
 public:
  FilterRun(InterfaceConstructHook hook, const char* key, int32_t value, size_t outputBytes)
      : input_(PatternBytes(kInputBytes)), stream_(&input_, outputBytes), outputBytes_(outputBytes) {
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
    return r == ErrNoOutput && stream_.written() == outputBytes_;
  }

 private:
  std::vector<uint8_t> input_;
  TestInstance instance_;
  MemoryValueDict format_;
  MemoryStream stream_;
  size_t outputBytes_;
  Table* filter_ = nullptr;
};
