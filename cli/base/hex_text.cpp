#include "cli/base/hex_text.h"

#include <cstdio>

std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    // NOLINTNEXTLINE(cert-err33-c): the buffer holds " FF" and its end
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", bytes[i]);
    text += byte;
  }
  return text;
}
