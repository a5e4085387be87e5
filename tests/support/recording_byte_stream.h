// A byte-stream double for a target: records every Write (one entry per call), the
// Open arguments and the order of Open, Write, Flush, Close and Release; can fail
// Open or the Nth Write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class RecordingByteStream final : public Counted<IQelByteStream> {
 public:
  std::vector<std::vector<uint8_t>> writes;
  QelResult openResult = kOk;
  int32_t openMode = -1;
  int32_t openFlags = -1;
  int32_t failWriteAt = -1;  // the Write with this index (0-based) fails with writeFailure
  QelResult writeFailure = ErrOutOfMemory;
  CallLog* log = nullptr;  // when null, calls go to ownLog
  CallLog ownLog;
  std::string name = "target";

  // Every byte written, in order.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
  }
  std::vector<uint32_t> WriteSizes() const {
    std::vector<uint32_t> sizes;
    for (const auto& w : writes) sizes.push_back(static_cast<uint32_t>(w.size()));
    return sizes;
  }
  CallLog& Log() { return log != nullptr ? *log : ownLog; }

  int32_t QEL_CALL Release() override {
    LogCall(&Log(), name, "Release");
    return Counted<IQelByteStream>::Release();
  }
  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override {
    LogCall(&Log(), name, "Open");
    openMode = mode;
    openFlags = flags;
    return openResult;
  }
  QelResult QEL_CALL Close() override {
    LogCall(&Log(), name, "Close");
    return kOk;
  }
  QelResult QEL_CALL Read(void*, uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return ErrEndOfData;
  }
  QelResult QEL_CALL Skip(uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return E_NOTIMPL;
  }
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    LogCall(&Log(), name, "Write");
    if (static_cast<int32_t>(writeCalls_++) == failWriteAt) return writeFailure;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    writes.emplace_back(bytes, bytes + count);
    *doneOut = count;
    return kOk;
  }
  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    *posOut = static_cast<int32_t>(Bytes().size());
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    *endOut = static_cast<int32_t>(Bytes().size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override {
    LogCall(&Log(), name, "Flush");
    return kOk;
  }

 private:
  uint32_t writeCalls_ = 0;
};
