// What `info` tells of headerless sound (G.711 or linear samples by the file's name or
// by --input): its shape, as given, and the frames and duration the file's size makes
// of it, as soxi tells them.
#pragma once

#include <cstdint>
#include <string>

#include "cli/files/raw_input_format.h"

class Session;

struct HeaderlessInfo {
  std::string path;
  RawInput raw;
  bool byName = false;   // the name said the type, not --input
  std::string encoding;  // "8-bit G.711 mu-law", "16-bit linear PCM, little-endian"
  int32_t bitsPerSample = 0;
  int64_t fileSize = 0;
  int64_t frames = 0;
  int64_t partialBytes = 0;  // bytes of a last frame the file holds only part of
  double duration = 0;       // seconds
};

// Throws CommandError for a file that cannot be read.
HeaderlessInfo ReadHeaderlessInfo(Session& session, const std::string& path, const RawInput& raw, bool byName);
