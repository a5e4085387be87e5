// Positions in a C stream as 64-bit numbers, for files past 2 GB where long is 32 bits.
#pragma once

#include <cstdint>
#include <cstdio>

namespace minihost {

// fseek and ftell by 64-bit positions: fseek's 0 on success, ftell's -1 on failure.
inline int SeekTo(std::FILE* f, int64_t pos, int whence) {
#if defined(_WIN32)
  return _fseeki64(f, pos, whence);
#else
  return fseeko(f, static_cast<off_t>(pos), whence);
#endif
}

inline int64_t Tell(std::FILE* f) {
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return static_cast<int64_t>(ftello(f));
#endif
}

}  // namespace minihost
