// What a sound file's container says of its own length, read from its bytes: what
// libsndfile does not tell. libsndfile shortens the data of a WAV or AIFF file cut
// short to what the file holds, without a word, and reads an Ogg stream cut inside its
// pages as far as its last whole page; these say that the file promised more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace minihost {

// The bytes of a file as a check reads them: its size, and a read of up to count bytes
// at offset into to, which answers the bytes it read.
struct ContainerBytes {
  int64_t size = 0;
  std::function<size_t(int64_t offset, uint8_t* to, size_t count)> readAt;
};

// The bytes of sound a WAV (RIFF) or AIFF (FORM) file's data chunk says it holds, and
// the bytes of it the file holds. declared is -1 for any other file, and for a header
// that leaves its size open (a streaming writer's 0, all bits set, or sox's marks).
struct DataChunkLength {
  int64_t declared = -1;
  int64_t held = 0;
  bool CutShort() const { return declared > held; }
};
DataChunkLength WavOrAiffDataLength(const ContainerBytes& file);

// True when an MPEG audio file's first frame holds the encoder's count of its frames
// (a Xing, Info or VBRI header); without one, its length is a guess from its size.
bool MpegStatesItsFrames(const ContainerBytes& file);

// True when an Ogg file ends with a whole page, its checksum right, that ends the
// stream: a file cut short ends inside a page, or after a page that does not.
bool OggStreamClosed(const ContainerBytes& file);

}  // namespace minihost
