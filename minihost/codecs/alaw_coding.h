// G.711 A-law coding at 16-bit scale. A code byte is sign (1 for positive), a 3-bit
// segment and a 4-bit step, with the even bits inverted (XOR 0x55) as the line
// carries them. Segment 0 has steps of 16 from 0, segment s >= 1 steps of 16 << (s-1)
// from 256 << (s-1); a code decodes to the middle of its interval. Negative samples
// code as their magnitude does, with the sign bit clear.
#pragma once

#include <cstddef>
#include <cstdint>

namespace minihost {

uint8_t AlawEncode(int32_t sample);
int16_t AlawDecode(uint8_t code);

// Whole blocks, table driven: one table read per sample.
void AlawEncodeLittle16(const uint8_t* in, size_t samples, uint8_t* out);   // the host's 16-bit samples
void AlawEncodeUnsigned8(const uint8_t* in, size_t samples, uint8_t* out);  // the host's 8-bit samples
void AlawDecodeToLittle16(const uint8_t* in, size_t count, uint8_t* out);

}  // namespace minihost
