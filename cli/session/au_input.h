// An AU file given to a command, checked before anything is done with it: its header
// as the module's stream reader parses it, and the host's own checks that the header
// describes data the file really holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "host/sound_format.h"
#include "minihost/streams/readable_file.h"

class Session;

struct AuInput {
  std::string path;
  SoundFormat format;    // as the module parsed it
  int32_t encoding = 0;  // the header's encoding word
  int64_t fileSize = 0;
  bool unknownSize = false;    // the header's data size has all bits set: the data runs to the end
  int64_t dataBytes = 0;       // bytes of sound data the file holds, and the ones read
  int64_t declaredBytes = 0;   // the header's data size (when it gives one)
  int64_t uncountedBytes = 0;  // bytes after the header that a data size of 0 leaves out

  // The header gives more data than the file holds: the file was cut short.
  bool Truncated() const { return !unknownSize && declaredBytes > dataBytes; }
};

// Why import refuses a file, with the result code it fails with; no reason where it
// imports.
struct ImportRefusal {
  std::string reason;
  QelResult code = kOk;
  explicit operator bool() const { return !reason.empty(); }
};

// The checks import makes of an AU file before it reads any sound, given the header's
// 24 bytes, the module's parse of them and the file's size: what info reports too.
// decoding: the sound is to be decoded (not so for import's --mode data and file), so
// the decoder must take its shape.
ImportRefusal FindImportRefusal(Session& session, const uint8_t* header, QelResult parsed, const SoundFormat& format,
                                int64_t fileSize, bool decoding);

// Throws CommandError for a file that cannot be opened, that is no AU file, whose
// encoding has no compressor, or whose data begins beyond the file. A file cut short
// (its header gives more data than it holds) is read as far as it holds, with a
// warning, or refused under --strict.
AuInput InspectAuFile(Session& session, const std::string& path, bool decoding = true);

// The first count bytes of file (fewer where it holds fewer).
std::vector<uint8_t> ReadFileStart(minihost::ReadableFile& file, size_t count);
// The same of a character device, which the host's file streams, going by its size of
// 0, do not read: what such an input is judged by. Empty for anything else.
std::vector<uint8_t> ReadDeviceStart(minihost::ReadableFile& file, size_t count);

// True when the file begins with the AU magic ".snd".
bool HasAuMagic(minihost::ReadableFile& file);
