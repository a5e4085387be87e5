// Identifiers, result codes and value types shared by the plug-in and its host.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/qel_platform.h"

using QelResult = int32_t;

// A 16-byte identifier in GUID layout. Equal only when all 16 bytes are.
struct QelGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(QelGuid) == 16, "identifiers are 16 bytes");

using ClassId = QelGuid;
using InterfaceId = QelGuid;

// Compares as four 32-bit words, the way the host does.
inline bool IdEquals(const QelGuid& a, const QelGuid& b) {
  uint32_t wa[4];
  uint32_t wb[4];
  std::memcpy(wa, &a, sizeof wa);
  std::memcpy(wb, &b, sizeof wb);
  return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}
inline bool operator==(const QelGuid& a, const QelGuid& b) { return IdEquals(a, b); }
inline bool operator!=(const QelGuid& a, const QelGuid& b) { return !IdEquals(a, b); }

inline constexpr QelGuid NullId = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsNullId(const QelGuid& id) { return IdEquals(id, NullId); }

inline bool Failed(QelResult r) { return r < 0; }
inline bool Succeeded(QelResult r) { return r >= 0; }

// Value types of IQelValueDict::Get and Put.
inline constexpr int32_t kDictInteger = 3;  // 32-bit integer, size 4
inline constexpr int32_t kDictId = 7;       // 16-byte identifier, size 16
inline constexpr int32_t kDictBytes = 8;    // the given number of raw bytes
inline constexpr int32_t kDictString = 9;   // zero-terminated string, size given as 0

// Open modes of IQelByteStream::Open (mode, flags).
inline constexpr int32_t kOpenModeRead = 0;
inline constexpr int32_t kOpenModeWrite = 2;
inline constexpr int32_t kOpenFlagMediaData = 1;  // (read, media data): a media item's bytes
inline constexpr int32_t kOpenFlagNone = 0;
inline constexpr int32_t kOpenFlagSoundData = 2;  // (read, sound data): a sound stream

// An opaque block of the host's movable memory.
using QelHandle = void*;
