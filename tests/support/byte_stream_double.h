// An in-memory IQelByteStream for tests: it holds its bytes and position, logs its
// calls, can be told to fail any operation, and lets a test answer Read its own way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/counted.h"

class ByteStreamDouble final : public Counted<IQelByteStream> {
 public:
  std::vector<uint8_t> data;
  int32_t position = 0;
  bool isOpen = false;  // Open answers ErrAlreadyOpen while set

  // Failures to give instead of doing the operation; 0 means do it.
  QelResult openResult = kOk;
  QelResult getPositionResult = kOk;
  QelResult setPositionResult = kOk;
  QelResult getEndResult = kOk;

  // Called for each Read with the number of the call (from 0). Returning true means
  // it has answered: *result and *done stand and memory is not read.
  using ReadScript = std::function<bool(int32_t call, void* buffer, uint32_t count, uint32_t* done, QelResult* result)>;
  ReadScript readScript;

  // Call log.
  std::vector<std::pair<int32_t, int32_t>> opens;  // (mode, flags)
  int32_t closeCalls = 0;
  std::vector<uint32_t> readCounts;  // the count asked for by each Read
  std::vector<int32_t> setPositions;
  int32_t getPositionCalls = 0;
  int32_t getEndCalls = 0;

  ByteStreamDouble() = default;
  explicit ByteStreamDouble(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override {
    opens.emplace_back(mode, flags);
    if (Failed(openResult)) return openResult;
    if (isOpen) return ErrAlreadyOpen;
    isOpen = true;
    return kOk;
  }
  QelResult QEL_CALL Close() override {
    ++closeCalls;
    isOpen = false;
    return kOk;
  }
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    const int32_t call = static_cast<int32_t>(readCounts.size());
    readCounts.push_back(count);
    QelResult scripted = kOk;
    if (readScript && readScript(call, buffer, count, doneOut, &scripted)) return scripted;
    const uint32_t available = Available();
    if (available == 0) {
      *doneOut = 0;
      return ErrEndOfData;
    }
    const uint32_t n = std::min(count, available);
    std::memcpy(buffer, data.data() + position, n);
    position += static_cast<int32_t>(n);
    *doneOut = n;
    return kOk;
  }
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override {
    const uint32_t n = std::min(count, Available());
    position += static_cast<int32_t>(n);
    *doneOut = n;
    return kOk;
  }
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    const size_t end = static_cast<size_t>(position) + count;
    if (data.size() < end) data.resize(end);
    std::memcpy(data.data() + position, buffer, count);
    position += static_cast<int32_t>(count);
    *doneOut = count;
    return kOk;
  }
  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    ++getPositionCalls;
    if (Failed(getPositionResult)) return getPositionResult;
    *posOut = position;
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t pos) override {
    setPositions.push_back(pos);
    if (Failed(setPositionResult)) return setPositionResult;
    position = pos;
    return kOk;
  }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    ++getEndCalls;
    if (Failed(getEndResult)) return getEndResult;
    *endOut = static_cast<int32_t>(data.size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override { return kOk; }

 private:
  uint32_t Available() const {
    if (position < 0 || static_cast<size_t>(position) >= data.size()) return 0;
    return static_cast<uint32_t>(data.size() - static_cast<size_t>(position));
  }
};
