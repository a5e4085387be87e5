#include "minihost/sndfile/container_length.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace minihost {

namespace {

// Chunks looked at before the data chunk; a header of more is not one a writer made.
constexpr int kMaxChunks = 4096;

uint32_t Little32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

uint32_t Big32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         static_cast<uint32_t>(b[3]);
}

bool ReadWhole(const ContainerBytes& file, int64_t offset, uint8_t* to, size_t count) {
  return offset >= 0 && offset + static_cast<int64_t>(count) <= file.size && file.readAt(offset, to, count) == count;
}

// The sizes writers put in a data chunk's header when they do not know its length (a
// stream written to a pipe): 0, all bits set, and sox's own for WAV (0x7FFFF000) and
// AIFF (0x7F000008, its 8 bytes of offset and block size included). sox reads such a
// file to its end without a word, and so does the host.
bool IsOpenSize(uint32_t size) {
  return size == 0 || size == 0xFFFFFFFFu || size == 0x7FFFF000u || size == 0x7F000008u;
}

// The data chunk of a file of chunks (an id and a size each, bodies padded to even
// lengths), after the 12 bytes that name the container: dataId's chunk, whose body
// begins skip bytes after its size (AIFF's offset and block size).
DataChunkLength FindDataChunk(const ContainerBytes& file, const char* dataId, bool bigEndian, int64_t skip) {
  DataChunkLength found;
  int64_t at = 12;
  for (int i = 0; i < kMaxChunks; ++i) {
    uint8_t chunk[8];
    if (!ReadWhole(file, at, chunk, sizeof chunk)) return found;
    const uint32_t size = bigEndian ? Big32(chunk + 4) : Little32(chunk + 4);
    if (std::memcmp(chunk, dataId, 4) == 0) {
      // A size a streaming writer leaves open says nothing of what should follow.
      if (IsOpenSize(size) || size < skip) return found;
      const int64_t start = at + 8 + skip;
      found.declared = static_cast<int64_t>(size) - skip;
      found.held = std::clamp<int64_t>(file.size - start, 0, found.declared);
      return found;
    }
    at += 8 + static_cast<int64_t>(size) + (size & 1);
  }
  return found;
}

// Ogg's page checksum: CRC-32 of polynomial 0x04C11DB7, shifted left, from 0.
uint32_t OggCrc(const uint8_t* bytes, size_t count) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
  return crc;
}

// The length of the whole page at tail[at], its checksum right; 0 where none begins there.
size_t OggPageAt(std::vector<uint8_t>& tail, size_t at) {
  constexpr size_t kHeader = 27;
  if (at + kHeader > tail.size() || std::memcmp(&tail[at], "OggS", 4) != 0 || tail[at + 4] != 0) return 0;
  const size_t segments = tail[at + 26];
  if (at + kHeader + segments > tail.size()) return 0;
  size_t length = kHeader + segments;
  for (size_t i = 0; i < segments; ++i) length += tail[at + kHeader + i];
  if (at + length > tail.size()) return 0;
  uint8_t* crcField = &tail[at + 22];
  uint8_t stored[4];
  std::memcpy(stored, crcField, 4);
  std::memset(crcField, 0, 4);
  const uint32_t crc = OggCrc(&tail[at], length);
  std::memcpy(crcField, stored, 4);
  return crc == Little32(stored) ? length : 0;
}

}  // namespace

DataChunkLength WavOrAiffDataLength(const ContainerBytes& file) {
  uint8_t head[12];
  if (!ReadWhole(file, 0, head, sizeof head)) return {};
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
    return FindDataChunk(file, "data", false, 0);
  if (std::memcmp(head, "FORM", 4) == 0 &&
      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
    return FindDataChunk(file, "SSND", true, 8);
  return {};
}

bool MpegStatesItsFrames(const ContainerBytes& file) {
  // An ID3v2 tag first, its size in 7-bit bytes, then the first frame: its 4-byte
  // header, side information (17 or 32 bytes), and there the Xing or Info header; a
  // VBRI header stands 32 bytes after the frame's header.
  uint8_t tag[10];
  int64_t start = 0;
  if (ReadWhole(file, 0, tag, sizeof tag) && std::memcmp(tag, "ID3", 3) == 0)
    start =
        10 +
        (static_cast<int64_t>(tag[6] & 0x7F) << 21 | (tag[7] & 0x7F) << 14 | (tag[8] & 0x7F) << 7 | (tag[9] & 0x7F)) +
        ((tag[5] & 0x10) ? 10 : 0);
  constexpr size_t kLooked = 64;
  uint8_t frame[4 + kLooked];
  const size_t got = start < file.size ? file.readAt(start, frame, sizeof frame) : 0;
  for (size_t at = 4; at + 4 <= got; ++at)
    if (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0 ||
        std::memcmp(frame + at, "VBRI", 4) == 0)
      return true;
  return false;
}

bool OggStreamClosed(const ContainerBytes& file) {
  // The last page begins within the largest page's length of the end: 27 bytes of
  // header, 255 of segment table, 255 segments of 255 bytes.
  constexpr int64_t kLargestPage = 27 + 255 + 255 * 255;
  const int64_t start = std::max<int64_t>(0, file.size - kLargestPage);
  std::vector<uint8_t> tail(static_cast<size_t>(file.size - start));
  if (!ReadWhole(file, start, tail.data(), tail.size())) return false;
  // The last whole page, found from the end: a capture pattern inside a page's data
  // is no page, as its checksum shows.
  for (size_t at = tail.size(); at-- > 0;) {
    const size_t length = OggPageAt(tail, at);
    if (length == 0) continue;
    constexpr uint8_t kEndOfStream = 0x04;
    return at + length == tail.size() && (tail[at + 5] & kEndOfStream) != 0;
  }
  return false;
}

}  // namespace minihost
