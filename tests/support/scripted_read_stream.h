// A byte-stream double for a source that is read: delivers the bytes of data in
// order, each Read giving at most what the next scripted step allows (or all that
// was asked for once the script is used up), and ErrEndOfData once data is
// exhausted. Records the size of every Read request.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class ScriptedReadStream final : public Counted<IQelByteStream> {
 public:
  struct Step {
    QelResult result;  // answered with the bytes delivered
    uint32_t maxCount;  // at most this many bytes delivered
  };
  std::vector<uint8_t> data;
  size_t position = 0;
  std::deque<Step> script;
  std::vector<uint32_t> requests;  // count asked for by every Read
  int32_t endOfDataAnswers = 0;    // Reads answered ErrEndOfData
  CallLog* log = nullptr;
  std::string name = "stream";

  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelByteStream>::Release();
  }
  QelResult QEL_CALL Open(int32_t, int32_t) override { return kOk; }
  QelResult QEL_CALL Close() override { return kOk; }
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    requests.push_back(count);
    *doneOut = 0;
    QelResult result = kOk;
    uint32_t allowed = count;
    if (!script.empty()) {
      result = script.front().result;
      if (script.front().maxCount < allowed) allowed = script.front().maxCount;
      script.pop_front();
    } else if (position >= data.size()) {
      ++endOfDataAnswers;
      return ErrEndOfData;
    }
    if (result == ErrEndOfData) ++endOfDataAnswers;
    const size_t left = data.size() - position;
    const uint32_t n = left < allowed ? static_cast<uint32_t>(left) : allowed;
    std::memcpy(buffer, data.data() + position, n);
    position += n;
    *doneOut = n;
    return result;
  }
  QelResult QEL_CALL Skip(uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return E_NOTIMPL;
  }
  QelResult QEL_CALL Write(const void*, uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return E_NOTIMPL;
  }
  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    *posOut = static_cast<int32_t>(position);
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t pos) override {
    position = static_cast<size_t>(pos);
    return kOk;
  }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    *endOut = static_cast<int32_t>(data.size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override { return kOk; }
};
