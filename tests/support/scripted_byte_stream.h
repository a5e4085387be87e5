// ScriptedByteStream: an in-memory IQelByteStream for a source that is read or a
// target that is written, whose reads and writes a test can script call by call.
// Reads deliver from `data` and answer ErrEndOfData once it is used up; writes append
// to `written`. Each Read or Write first takes the next step of its script, if any: it
// moves at most the step's limit and answers the step's result (a failing step made
// with Fail moves nothing; one like {ErrEndOfData, 100} delivers bytes along with the
// failure). With the script empty a call moves as much as it can. Every call's count
// is recorded, and Open, Write, Flush, Close and Release go to a call log, so that a
// test can check their order.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class ScriptedByteStream final : public Counted<IQelByteStream> {
 public:
  struct Step {
    QelResult result;  // answered after moving at most `limit` bytes
    uint32_t limit;
  };
  static Step Accept(uint32_t limit) { return {kOk, limit}; }
  static Step Fail(QelResult result) { return {result, 0}; }
  // A script whose call number `index` (from 0) fails with result, every call before it moving all it is given.
  static std::deque<Step> FailAt(size_t index, QelResult result) {
    std::deque<Step> script(index, Accept(UINT32_MAX));
    script.push_back(Fail(result));
    return script;
  }

  // Source side.
  std::vector<uint8_t> data;
  size_t readPos = 0;
  std::deque<Step> readScript;
  std::vector<uint32_t> readRequests;  // the count of every Read
  int32_t endOfDataAnswers = 0;        // Reads answered ErrEndOfData

  // Target side.
  std::vector<uint8_t> written;
  std::deque<Step> writeScript;
  std::vector<uint32_t> writeRequests;  // the count of every Write
  std::vector<uint32_t> writeSizes;     // what each succeeding Write accepted

  QelResult openResult = kOk;
  QelResult flushResult = kOk;
  QelResult closeResult = kOk;
  int32_t openMode = -1;
  int32_t openFlags = -1;

  // Added to *doneOut by a failing call, so a test can see that it is ignored.
  uint32_t doneOnFailure = 0;
  // Added to *doneOut by a succeeding call: a stream that claims more than it moved.
  uint32_t overReport = 0;
  // A succeeding Write leaves *doneOut as the caller set it: a target that never
  // reports its count.
  bool leavesWriteCountUnset = false;

  CallLog* log = nullptr;  // when null, calls go to ownLog
  CallLog ownLog;
  std::string name = "stream";

  ScriptedByteStream() = default;
  explicit ScriptedByteStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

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
    return closeResult;
  }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    readRequests.push_back(count);
    const Step step = TakeStep(&readScript, count);
    const size_t left = data.size() - readPos;
    if (left == 0 && !Failed(step.result)) {
      ++endOfDataAnswers;
      *doneOut = doneOnFailure;
      return ErrEndOfData;
    }
    const uint32_t n = static_cast<uint32_t>(left < step.limit ? left : step.limit);
    if (n > 0) std::memcpy(buffer, data.data() + readPos, n);
    readPos += n;
    return Answer(step.result, n, doneOut);
  }

  QelResult QEL_CALL Skip(uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return E_NOTIMPL;
  }

  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    LogCall(&Log(), name, "Write");
    writeRequests.push_back(count);
    const Step step = TakeStep(&writeScript, count);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), bytes, bytes + step.limit);
    if (!Failed(step.result)) writeSizes.push_back(step.limit);
    if (leavesWriteCountUnset && !Failed(step.result)) return kOk;
    return Answer(step.result, step.limit, doneOut);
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
  QelResult QEL_CALL Flush() override {
    LogCall(&Log(), name, "Flush");
    return flushResult;
  }

 private:
  // The next step of the script, its limit lowered to count; all of count with the script empty.
  static Step TakeStep(std::deque<Step>* script, uint32_t count) {
    if (script->empty()) return Accept(count);
    Step step = script->front();
    script->pop_front();
    if (step.limit > count) step.limit = count;
    return step;
  }

  QelResult Answer(QelResult result, uint32_t moved, uint32_t* doneOut) {
    if (Failed(result)) {
      if (result == ErrEndOfData) ++endOfDataAnswers;
      *doneOut = moved + doneOnFailure;
      return result;
    }
    *doneOut = moved + overReport;
    return kOk;
  }
};
