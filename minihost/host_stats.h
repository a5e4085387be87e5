// HostStats: what the host holds and has done, for tests that check nothing leaks.
#pragma once

#include <cstdint>

namespace minihost {

struct HostStats {
  int32_t liveObjects = 0;    // host objects alive, the host's own permanent ones not counted
  int32_t liveBlocks = 0;     // IQelAllocator blocks not freed
  int32_t liveHandles = 0;    // handles not freed
  int32_t liveInstances = 0;  // class instances of the module not yet destroyed
  uint64_t calls = 0;         // host operations made so far, all objects together
};

}  // namespace minihost
