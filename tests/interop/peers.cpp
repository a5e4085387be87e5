/*
 * Builds shell commands for the external programs and turns what they print into numbers and
 * samples, and does the same work in-process through libsndfile. Program names and paths are
 * quoted, joined into one string and run by Shell, where only the status matters, or by Capture,
 * whose output is then parsed. Each libsndfile call opens, transfers and closes its file before it
 * returns, so no handle or other state is kept between calls. Failures come back as false, an
 * empty string or a result with ok unset, and the calling test has to check them.
 */
#include "tests/interop/peers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace interop {

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Bytes are appended by count, so raw audio with zero bytes in it comes through whole. Output of a
// command that ends with a nonzero status is dropped, so half a decoded file is never taken for
// all of it.
std::string Capture(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "";
}

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// No space follows the quoted program, so callers begin their options with one.
std::string Sox() { return Quote(INTEROP_SOX); }
std::string Ffmpeg() { return Quote(INTEROP_FFMPEG); }
std::string Ffprobe() { return Quote(INTEROP_FFPROBE); }

SndfileRead ReadWithSndfile(const std::string& path) {
  SndfileRead r;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
  if (!f) {
    // There is no handle after a failed open, and a null one asks libsndfile for the error of that
    // last open.
    r.error = sf_strerror(nullptr);
    return r;
  }
  r.samples.resize(static_cast<size_t>(r.info.frames * r.info.channels));
  const sf_count_t got = sf_read_short(f, r.samples.data(), static_cast<sf_count_t>(r.samples.size()));
  // Cut to what was really read. A short read still sets ok, and shows as fewer samples than
  // frames times channels.
  r.samples.resize(static_cast<size_t>(got > 0 ? got : 0));
  sf_close(f);
  r.ok = true;
  return r;
}

namespace {

// Two overloads let the template below pick libsndfile's call by the sample type.
sf_count_t WriteItems(SNDFILE* f, const int16_t* items, sf_count_t n) { return sf_write_short(f, items, n); }
sf_count_t WriteItems(SNDFILE* f, const double* items, sf_count_t n) { return sf_write_double(f, items, n); }

// A file of the format made by libsndfile from interleaved samples of either type.
template <class T>
bool WriteSamplesWithSndfile(const std::string& path, int format, int rate, int channels,
                             const std::vector<T>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t n = static_cast<sf_count_t>(samples.size());
  const bool ok = WriteItems(f, samples.data(), n) == n;
  // The close stands first so that it runs even after a short write. Its status counts too, since
  // the header and buffered data may only be written out then.
  return sf_close(f) == 0 && ok;
}

}  // namespace

bool WriteWithSndfile(const std::string& path, int format, int rate, int channels,
                      const std::vector<int16_t>& samples) {
  return WriteSamplesWithSndfile(path, format, rate, channels, samples);
}

namespace {

template <class T>
void AppendLittle(const T* values, size_t n, std::vector<uint8_t>* out) {
  const size_t at = out->size();
  out->resize(at + n * sizeof(T));
  std::memcpy(out->data() + at, values, n * sizeof(T));  // the tests run on little-endian machines only
}

}  // namespace

WideRead ReadWideWithSndfile(const std::string& path) {
  WideRead r;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
  if (!f) {
    r.error = sf_strerror(nullptr);
    return r;
  }
  const size_t n = static_cast<size_t>(r.info.frames * r.info.channels);
  sf_count_t got = 0;
  switch (r.info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24: {
      std::vector<int> v(n);
      got = sf_read_int(f, v.data(), static_cast<sf_count_t>(n));
      for (sf_count_t i = 0; i < got; ++i) {
        // sf_read_int puts a 24-bit sample in the top of the int, so 1 arrives as 256 and the
        // shift brings it back. Done unsigned, -1 gives 0xFFFFFF and is stored as three 0xFF
        // bytes.
        const uint32_t u = static_cast<uint32_t>(v[static_cast<size_t>(i)]) >> 8;
        r.bytes.insert(r.bytes.end(),
                       {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16)});
      }
      break;
    }
    case SF_FORMAT_PCM_32: {
      std::vector<int> v(n);
      got = sf_read_int(f, v.data(), static_cast<sf_count_t>(n));
      AppendLittle(v.data(), static_cast<size_t>(got > 0 ? got : 0), &r.bytes);
      break;
    }
    case SF_FORMAT_FLOAT: {
      std::vector<float> v(n);
      got = sf_read_float(f, v.data(), static_cast<sf_count_t>(n));
      AppendLittle(v.data(), static_cast<size_t>(got > 0 ? got : 0), &r.bytes);
      break;
    }
    case SF_FORMAT_DOUBLE: {
      std::vector<double> v(n);
      got = sf_read_double(f, v.data(), static_cast<sf_count_t>(n));
      AppendLittle(v.data(), static_cast<size_t>(got > 0 ? got : 0), &r.bytes);
      break;
    }
    // Everything narrower, such as 8-bit, 16-bit, mu-law and A-law, is widened to 16 bits by
    // libsndfile.
    default: {
      std::vector<short> v(n);
      got = sf_read_short(f, v.data(), static_cast<sf_count_t>(n));
      AppendLittle(v.data(), static_cast<size_t>(got > 0 ? got : 0), &r.bytes);
      break;
    }
  }
  if (got != static_cast<sf_count_t>(n)) {
    r.error = "libsndfile read " + std::to_string(got) + " of " + std::to_string(n) + " samples";
    sf_close(f);
    return r;
  }
  // The first pass used up the file, so it is rewound to read the same samples again as doubles.
  sf_seek(f, 0, SEEK_SET);
  r.values.resize(n);
  r.values.resize(static_cast<size_t>(std::max<sf_count_t>(0, sf_read_double(f, r.values.data(), got))));
  sf_close(f);
  r.ok = true;
  return r;
}

bool WriteDoublesWithSndfile(const std::string& path, int format, int rate, int channels,
                             const std::vector<double>& samples) {
  return WriteSamplesWithSndfile(path, format, rate, channels, samples);
}

SoxInfo SoxInfoOf(const std::string& path) {
  // Each field is a run of sox of its own. A failed run gives an empty string, which atol and atoi
  // turn into 0.
  auto ask = [&](const char* option) { return Capture(Sox() + " --i " + option + " " + Quote(path) + " 2>/dev/null"); };
  SoxInfo i;
  i.rate = std::atol(ask("-r").c_str());
  i.channels = std::atol(ask("-c").c_str());
  // Counted per channel, so it compares directly with a frame count.
  i.frames = std::atol(ask("-s").c_str());
  i.bits = std::atoi(ask("-b").c_str());
  // sox ends the text with a newline, which has to go before it can equal a plain name.
  i.encoding = ask("-e");
  while (!i.encoding.empty() && (i.encoding.back() == '\n' || i.encoding.back() == '\r')) i.encoding.pop_back();
  return i;
}

std::vector<int16_t> DecodeWithSox(const std::string& path) {
  const std::string raw = Capture(Sox() + " -V1 " + Quote(path) + " -t raw -e signed-integer -b 16 -L - 2>/dev/null");
  std::vector<int16_t> samples(raw.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  return samples;
}

std::vector<double> DecodeWithSoxToDoubles(const std::string& path) {
  const std::string raw = Capture(Sox() + " -V1 " + Quote(path) + " -t raw -e floating-point -b 64 -L - 2>/dev/null");
  // Bytes short of a whole double at the end are left out. The copy below relies on sox's -L
  // output having the machine's own byte order.
  std::vector<double> samples(raw.size() / sizeof(double));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(double));
  return samples;
}

}  // namespace interop
