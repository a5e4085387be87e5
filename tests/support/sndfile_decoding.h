// The 16-bit samples libsndfile decodes from a file, little-endian, for tests that
// compare the host's decoding of a file with libsndfile's own. Empty when libsndfile
// cannot read the file.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sndfile_decoding {

inline std::vector<uint8_t> DecodedSamples16(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
  samples.resize(static_cast<size_t>(sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()))));
  sf_close(f);
  std::vector<uint8_t> out;
  for (short v : samples) {
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return out;
}

}  // namespace sndfile_decoding
