// ScriptedByteStream: an in-memory IQelByteStream whose reads and writes a test can
// script call by call. Reads deliver from `data` and answer ErrEndOfData once it is
// used up; writes append to `written`. Each Read or Write first takes the next step
// of its script, if any: accept at most so many bytes, or fail with a code. With the
// script empty a call moves as much as it can. Every call's count is recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/counted.h"

class ScriptedByteStream final : public Counted<IQelByteStream> {
 public:
  struct Step {
    QelResult result;  // kOk: move at most `limit` bytes; a failure: move nothing
    uint32_t limit;
  };
  static Step Accept(uint32_t limit) { return {kOk, limit}; }
  static Step Fail(QelResult result) { return {result, 0}; }

  // Source side.
  std::vector<uint8_t> data;
  size_t readPos = 0;
  std::deque<Step> readScript;
  std::vector<uint32_t> readRequests;  // the count of every Read

  // Output side.
  std::vector<uint8_t> written;
  std::deque<Step> writeScript;
  std::vector<uint32_t> writeRequests;  // the count of every Write

  // Stored in *doneOut by a failing call, so a test can see that it is ignored.
  uint32_t doneOnFailure = 0;
  // Added to *doneOut by a succeeding call: a stream that claims more than it moved.
  uint32_t overReport = 0;

  ScriptedByteStream() = default;
  explicit ScriptedByteStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  QelResult QEL_CALL Open(int32_t, int32_t) override { return kOk; }
  QelResult QEL_CALL Close() override { return kOk; }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    readRequests.push_back(count);
    uint32_t limit = count;
    if (!TakeStep(&readScript, &limit, doneOut)) return lastFailure_;
    const size_t left = data.size() - readPos;
    if (left == 0) {
      *doneOut = doneOnFailure;
      return ErrEndOfData;
    }
    const uint32_t n = static_cast<uint32_t>(left < limit ? left : limit);
    if (n > 0) std::memcpy(buffer, data.data() + readPos, n);
    readPos += n;
    *doneOut = n + overReport;
    return kOk;
  }

  QelResult QEL_CALL Skip(uint32_t, uint32_t*) override { return E_NOTIMPL; }

  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    writeRequests.push_back(count);
    uint32_t limit = count;
    if (!TakeStep(&writeScript, &limit, doneOut)) return lastFailure_;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), bytes, bytes + limit);
    *doneOut = limit + overReport;
    return kOk;
  }

  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    *posOut = static_cast<int32_t>(readPos);
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t pos) override {
    readPos = static_cast<size_t>(pos);
    return kOk;
  }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    *endOut = static_cast<int32_t>(data.size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override { return kOk; }

 private:
  // Applies the next step: false when it is a failure (then lastFailure_ holds it).
  bool TakeStep(std::deque<Step>* script, uint32_t* limit, uint32_t* doneOut) {
    if (script->empty()) return true;
    const Step step = script->front();
    script->pop_front();
    if (Failed(step.result)) {
      *doneOut = doneOnFailure;
      lastFailure_ = step.result;
      return false;
    }
    if (step.limit < *limit) *limit = step.limit;
    return true;
  }

  QelResult lastFailure_ = kOk;
};
