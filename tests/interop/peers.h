// The peers, as the interop tests use them: sox and ffmpeg run as programs, libsndfile
// linked in, each writing files and reading them back as it does for its users.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace interop {

// Runs a shell command; true when it ends with status 0.
bool Shell(const std::string& command);
// Runs a shell command and gives its standard output ("" when it fails).
std::string Capture(const std::string& command);
std::string Quote(const std::string& path);

std::string Sox();
std::string Ffmpeg();
std::string Ffprobe();

// A file as libsndfile reads it: its info and every sample as 16-bit.
struct SndfileRead {
  bool ok = false;
  std::string error;
  SF_INFO info{};
  std::vector<int16_t> samples;
};
SndfileRead ReadWithSndfile(const std::string& path);
bool WriteWithSndfile(const std::string& path, int format, int rate, int channels, const std::vector<int16_t>& samples);

// A file as libsndfile reads it at its own precision: the samples as the host lays
// them out, little-endian at their own width (24-bit files as libsndfile's ints
// shifted down by 8, 32-bit as its ints, float and double files as its floats and
// doubles, every other as 16-bit), and every sample as libsndfile's doubles.
struct WideRead {
  bool ok = false;
  std::string error;
  SF_INFO info{};
  std::vector<uint8_t> bytes;
  std::vector<double> values;
};
WideRead ReadWideWithSndfile(const std::string& path);
bool WriteDoublesWithSndfile(const std::string& path, int format, int rate, int channels,
                             const std::vector<double>& samples);

// What `sox --i` says of a file.
struct SoxInfo {
  long rate = 0;
  long channels = 0;
  long frames = 0;
  int bits = 0;
  std::string encoding;  // "u-law", "A-law", "Signed Integer PCM"
};
SoxInfo SoxInfoOf(const std::string& path);
// The file decoded by sox to 16-bit samples.
std::vector<int16_t> DecodeWithSox(const std::string& path);
// The file decoded by sox to doubles (sox's own 32-bit samples at full scale 1.0).
std::vector<double> DecodeWithSoxToDoubles(const std::string& path);

}  // namespace interop
