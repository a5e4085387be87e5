// ByteStreamDouble: the one in-memory IQelByteStream of the tests, the fuzz harnesses
// and the benchmarks, for a source that is read, a target that is written, or both.
//
// Reads deliver `data` from `position` and answer ErrEndOfData once it is used up;
// writes append to `written`. Each Read or Write first takes a step: the next of its
// script, else what its planner (nextRead, nextWrite) chooses, else "move all you
// can". A step moves at most its limit and answers its result (a failing step made
// with Fail moves nothing; one like {ErrEndOfData, 100} delivers bytes along with the
// failure), its claim added to the count reported. Any other operation can be told
// to fail. What Read, Write, Open and SetPosition were given is recorded, Close,
// GetPosition and GetEnd are counted, and Open, Write, Flush, Close and Release go to
// a call log, so that a test can check their order.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class ByteStreamDouble final : public Counted<IQelByteStream> {
 public:
  struct Step {
    QelResult result;  // answered after moving at most `limit` bytes
    uint32_t limit;
    uint32_t claim = 0;  // added to the count reported: a stream that claims more than it moved
  };
  static Step Accept(uint32_t limit) { return {kOk, limit}; }
  static Step Fail(QelResult result) { return {result, 0}; }
  // A script whose call number `index` (from 0) takes step, every call before it moving all it is given.
  static std::deque<Step> StepAt(size_t index, Step step) {
    std::deque<Step> script(index, Accept(UINT32_MAX));
    script.push_back(step);
    return script;
  }
  static std::deque<Step> FailAt(size_t index, QelResult result) { return StepAt(index, Fail(result)); }

  // Chooses the step of a call the script does not cover, given the count asked and
  // how much of it the stream could move.
  using Planner = std::function<Step(uint32_t count, uint32_t movable)>;

  // Source side.
  std::vector<uint8_t> data;
  int32_t position = 0;
  std::deque<Step> readScript;
  Planner nextRead;
  std::vector<uint32_t> readRequests;  // the count of every Read
  int32_t endOfDataAnswers = 0;        // Reads and Writes answered ErrEndOfData

  // Target side.
  std::vector<uint8_t> written;
  std::deque<Step> writeScript;
  Planner nextWrite;
  std::vector<uint32_t> writeRequests;  // the count of every Write
  std::vector<uint32_t> writeSizes;     // what each succeeding Write accepted

  // Failures to give instead of doing the operation; kOk means do it.
  QelResult openResult = kOk;
  QelResult closeResult = kOk;  // answered after closing all the same
  QelResult flushResult = kOk;
  QelResult skipResult = kOk;
  QelResult getPositionResult = kOk;
  QelResult setPositionResult = kOk;
  QelResult getEndResult = kOk;
  bool isOpen = false;  // Open answers ErrAlreadyOpen while set

  // Added to *doneOut by a failing call, so a test can see that it is ignored.
  uint32_t doneOnFailure = 0;
  // Added to *doneOut by a succeeding call: a stream that claims more than it moved.
  uint32_t overReport = 0;
  // A succeeding Write leaves *doneOut as the caller set it: a target that never
  // reports its count.
  bool leavesWriteCountUnset = false;

  std::vector<std::pair<int32_t, int32_t>> opens;  // (mode, flags) of every Open
  int32_t closeCalls = 0;
  std::vector<int32_t> setPositions;
  int32_t getPositionCalls = 0;
  int32_t getEndCalls = 0;

  CallLog ownLog;
  CallLog* log = &ownLog;  // where calls are logged; none when null
  std::string name = "stream";

  ByteStreamDouble() = default;
  explicit ByteStreamDouble(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
  // A copy would log into the original's ownLog.
  ByteStreamDouble(const ByteStreamDouble&) = delete;
  ByteStreamDouble& operator=(const ByteStreamDouble&) = delete;

  // Starts over for another run over the same data: reads from the start, nothing
  // written, no calls recorded (the records keep their room, so a loop allocates nothing).
  void Rewind() {
    position = 0;
    written.clear();
    readRequests.clear();
    writeRequests.clear();
    writeSizes.clear();
    ownLog.clear();
  }

  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelByteStream>::Release();
  }
  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override {
    LogCall(log, name, "Open");
    opens.emplace_back(mode, flags);
    if (Failed(openResult)) return openResult;
    if (isOpen) return ErrAlreadyOpen;
    isOpen = true;
    return kOk;
  }
  QelResult QEL_CALL Close() override {
    LogCall(log, name, "Close");
    ++closeCalls;
    isOpen = false;
    return closeResult;
  }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    readRequests.push_back(count);
    const uint32_t available = Available();
    const Step step = TakeStep(&readScript, nextRead, count, available < count ? available : count);
    if (available == 0 && !Failed(step.result)) {
      ++endOfDataAnswers;
      *doneOut = doneOnFailure;
      return ErrEndOfData;
    }
    const uint32_t n = available < step.limit ? available : step.limit;
    if (n > 0) std::memcpy(buffer, data.data() + position, n);
    position += static_cast<int32_t>(n);
    return Answer(step, n, doneOut);
  }

  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override {
    if (Failed(skipResult)) {
      *doneOut = 0;
      return skipResult;
    }
    const uint32_t available = Available();
    const uint32_t n = available < count ? available : count;
    position += static_cast<int32_t>(n);
    *doneOut = n;
    return kOk;
  }

  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    LogCall(log, name, "Write");
    writeRequests.push_back(count);
    const Step step = TakeStep(&writeScript, nextWrite, count, count);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), bytes, bytes + step.limit);
    if (!Failed(step.result)) writeSizes.push_back(step.limit);
    if (leavesWriteCountUnset && !Failed(step.result)) return kOk;
    return Answer(step, step.limit, doneOut);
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
  QelResult QEL_CALL Flush() override {
    LogCall(log, name, "Flush");
    return flushResult;
  }

 private:
  // Bytes of data from position on; none once position is outside it.
  uint32_t Available() const {
    if (position < 0 || static_cast<size_t>(position) >= data.size()) return 0;
    return static_cast<uint32_t>(data.size() - static_cast<size_t>(position));
  }

  // The next step of the script, or the planner's, its limit lowered to count; all of
  // count when there is neither.
  static Step TakeStep(std::deque<Step>* script, const Planner& planner, uint32_t count, uint32_t movable) {
    Step step = Accept(count);
    if (!script->empty()) {
      step = script->front();
      script->pop_front();
    } else if (planner) {
      step = planner(count, movable);
    }
    if (step.limit > count) step.limit = count;
    return step;
  }

  QelResult Answer(const Step& step, uint32_t moved, uint32_t* doneOut) {
    if (Failed(step.result)) {
      if (step.result == ErrEndOfData) ++endOfDataAnswers;
      *doneOut = moved + doneOnFailure + step.claim;
      return step.result;
    }
    *doneOut = moved + overReport + step.claim;
    return kOk;
  }
};
