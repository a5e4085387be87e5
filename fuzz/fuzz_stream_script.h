// A byte-stream double whose every Read and Write answer is taken from a fuzz input
// while it lasts: a failure, nothing, a part, everything, or everything with a count
// that claims more than was asked. Once the script is used up the stream behaves:
// reads deliver what is asked up to the end of the data, then ErrEndOfData; writes
// accept everything. So any run that keeps calling ends.
#pragma once

#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "host/qel_results.h"
#include "tests/support/byte_stream_double.h"

// The failure a scripted step answers; not one any caller treats specially.
inline constexpr QelResult kFuzzStreamFault = static_cast<QelResult>(0x80047101u);

// The step one byte of the script (two for a part) chooses for a call that asks for
// count bytes, of which the stream could move `movable`. A write may answer
// ErrEndOfData where mayEnd.
inline ByteStreamDouble::Step FuzzStreamStep(FuzzInput* script, bool mayEnd, uint32_t count, uint32_t movable) {
  constexpr uint32_t kIgnoredCount = 0xDEADBEEF;  // what a failing step reports, for the caller to ignore
  if (script->left() == 0) return ByteStreamDouble::Accept(count);
  const uint8_t step = script->Byte();
  switch (step & 7) {
    case 0: return {kFuzzStreamFault, 0, kIgnoredCount};
    case 1:
      if (mayEnd) return {ErrEndOfData, 0, kIgnoredCount};
      return ByteStreamDouble::Accept(0);
    case 2: return ByteStreamDouble::Accept(0);
    case 3: return ByteStreamDouble::Accept(step >> 3);  // one to 31 bytes, odd counts included
    case 4: {                                            // a part of up to 8191 bytes
      const uint32_t part = (static_cast<uint32_t>(step >> 3) << 8) | script->Byte();
      return ByteStreamDouble::Accept(part);
    }
    case 5: {  // everything, and a claim of more when everything asked could be moved
      const uint32_t claim = movable == count ? 1u + (step >> 3) : 0u;
      return {kOk, count, claim};
    }
    default: return ByteStreamDouble::Accept(count);
  }
}

// Makes stream take its Read and Write answers from script; its writes may answer
// ErrEndOfData where writesMayEnd. Skip and SetPosition are not offered, and nothing
// is logged: a harness checks what was moved, not the order of the calls.
inline void ScriptFromFuzzInput(ByteStreamDouble* stream, FuzzInput* script, bool writesMayEnd = false) {
  stream->nextRead = [script](uint32_t count, uint32_t movable) {
    return FuzzStreamStep(script, false, count, movable);
  };
  stream->nextWrite = [script, writesMayEnd](uint32_t count, uint32_t movable) {
    return FuzzStreamStep(script, writesMayEnd, count, movable);
  };
  stream->skipResult = E_NOTIMPL;
  stream->setPositionResult = E_NOTIMPL;
  stream->log = nullptr;
}
