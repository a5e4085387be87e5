// FuzzScriptedStream: a byte-stream double whose every Read and Write answer is taken
// from a fuzz input while it lasts: a failure, nothing, a part, everything, or
// everything with a count that claims more than was asked. Once the script is used
// up the stream behaves: reads deliver what is asked up to the end of the data, then
// ErrEndOfData; writes accept everything. So any run that keeps calling ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/qel_results.h"
#include "tests/support/counted.h"

class FuzzScriptedStream final : public Counted<IQelByteStream> {
 public:
  // The failure a scripted step answers; not one any caller treats specially.
  static constexpr QelResult kFault = static_cast<QelResult>(0x80047101u);

  std::vector<uint8_t> data;  // what reads deliver
  size_t readPos = 0;
  std::vector<uint8_t> written;  // what writes accepted
  bool writeMayEnd = false;      // a scripted write may answer ErrEndOfData

  explicit FuzzScriptedStream(FuzzInput* script) : script_(script) {}

  QelResult QEL_CALL Open(int32_t, int32_t) override { return kOk; }
  QelResult QEL_CALL Close() override { return kOk; }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override {
    uint32_t claimExtra = 0;
    uint32_t limit = count;
    if (QelResult r = TakeStep(false, &limit, &claimExtra, doneOut)) return r;
    const size_t left = data.size() - readPos;
    if (left == 0) {
      *doneOut = 0;
      return ErrEndOfData;
    }
    const uint32_t n = static_cast<uint32_t>(left < limit ? left : limit);
    if (n > 0) std::memcpy(buffer, data.data() + readPos, n);
    readPos += n;
    *doneOut = n + (n == count ? claimExtra : 0);
    return kOk;
  }

  QelResult QEL_CALL Skip(uint32_t, uint32_t* doneOut) override {
    *doneOut = 0;
    return E_NOTIMPL;
  }

  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override {
    uint32_t claimExtra = 0;
    uint32_t limit = count;
    if (QelResult r = TakeStep(true, &limit, &claimExtra, doneOut)) return r;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), bytes, bytes + limit);
    *doneOut = limit + (limit == count ? claimExtra : 0);
    return kOk;
  }

  QelResult QEL_CALL GetPosition(int32_t* posOut) override {
    *posOut = static_cast<int32_t>(readPos);
    return kOk;
  }
  QelResult QEL_CALL SetPosition(int32_t) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetEnd(int32_t* endOut) override {
    *endOut = static_cast<int32_t>(data.size());
    return kOk;
  }
  QelResult QEL_CALL Flush() override { return kOk; }

 private:
  // Lowers *limit, or answers a failure (with a count that must be ignored).
  QelResult TakeStep(bool writing, uint32_t* limit, uint32_t* claimExtra, uint32_t* doneOut) {
    if (script_->left() == 0) return kOk;
    const uint8_t step = script_->Byte();
    switch (step & 7) {
      case 0: *doneOut = 0xDEADBEEF; return kFault;
      case 1:
        if (writing && writeMayEnd) {
          *doneOut = 0xDEADBEEF;
          return ErrEndOfData;
        }
        *limit = 0;
        return kOk;
      case 2: *limit = 0; return kOk;
      case 3:  // one to 31 bytes, odd counts included
        if (*limit > (step >> 3)) *limit = step >> 3;
        return kOk;
      case 4: {  // a part of up to 8191 bytes
        const uint32_t part = (static_cast<uint32_t>(step >> 3) << 8) | script_->Byte();
        if (*limit > part) *limit = part;
        return kOk;
      }
      case 5:  // everything, and a claim of more
        *claimExtra = 1u + (step >> 3);
        return kOk;
      default: return kOk;
    }
  }

  FuzzInput* script_;
};
