// Interop in the wider AU encodings, which the host's own codecs read and write: 24-
// and 32-bit linear PCM, 32- and 64-bit IEEE float. AU files of each written by sox,
// ffmpeg and libsndfile, mono and stereo at two rates, import sample for sample as
// libsndfile reads them, raw and as WAV; exports in each encoding read back in
// libsndfile and sox as the source's samples, exactly where neither the width nor the
// rate changes (nor does widening), within a step of the narrower width otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

using e2e::Bytes;
using e2e::RunCli;

std::string WideDir() { return std::string(E2E_SCRATCH_DIR) + "/wide"; }
std::string Wide(const std::string& name) { return WideDir() + "/" + name; }

// A signal with detail far below 16 bits: two tones and a slow ramp of tiny steps.
std::vector<double> WideSignal(int frames, int channels, int rate) {
  std::vector<double> v;
  const double pi2 = 2 * 3.14159265358979323846;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (int c = 0; c < channels; ++c)
      v.push_back(0.6 * std::sin(pi2 * (440 + 110 * c) * t) + 0.25 * std::sin(pi2 * 3100 * t) + i * 3.1e-8);
  }
  return v;
}

struct Shape {
  const char* name;
  int rate;
  int channels;
  int frames;
};
constexpr Shape kShapes[] = {{"mono_8k", 8000, 1, 2003}, {"stereo_44k", 44100, 2, 11025}};

struct Encoding {
  const char* name;  // as --compressor names it
  uint32_t code;
  int subformat;
  const char* sox;     // sox's output options
  const char* ffmpeg;  // ffmpeg's codec
};
constexpr Encoding kEncodings[] = {
    {"pcm24", 4, SF_FORMAT_PCM_24, "-e signed-integer -b 24", "pcm_s24be"},
    {"pcm32", 5, SF_FORMAT_PCM_32, "-e signed-integer -b 32", "pcm_s32be"},
    {"float", 6, SF_FORMAT_FLOAT, "-e floating-point -b 32", "pcm_f32be"},
    {"double", 7, SF_FORMAT_DOUBLE, "-e floating-point -b 64", "pcm_f64be"},
};

const Encoding& EncodingNamed(const std::string& name) {
  for (const Encoding& e : kEncodings)
    if (name == e.name) return e;
  throw std::runtime_error("no encoding " + name);
}

std::string SourceOf(const Shape& s) { return Wide(std::string("source_") + s.name + ".wav"); }

// Writes every file once for the whole run: the sources (libsndfile's double WAV of
// each shape), and each peer's AU file in each encoding and shape.
void MakeWideFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  std::filesystem::remove_all(WideDir());
  std::filesystem::create_directories(WideDir());
  for (const Shape& s : kShapes) {
    const std::vector<double> signal = WideSignal(s.frames, s.channels, s.rate);
    ASSERT_TRUE(WriteDoublesWithSndfile(SourceOf(s), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, s.rate, s.channels, signal));
    for (const Encoding& e : kEncodings) {
      const std::string stem = std::string(e.name) + "_" + s.name + ".au";
      const std::string sox = Sox() + " -V1 " + Quote(SourceOf(s)) + " " + e.sox + " " + Quote(Wide("sox_" + stem));
      ASSERT_TRUE(Shell(sox)) << sox;
      const std::string ffmpeg = Ffmpeg() + " -v error -y -i " + Quote(SourceOf(s)) + " -c:a " + e.ffmpeg + " " +
                                 Quote(Wide("ffmpeg_" + stem));
      ASSERT_TRUE(Shell(ffmpeg)) << ffmpeg;
      ASSERT_TRUE(
          WriteDoublesWithSndfile(Wide("sndfile_" + stem), SF_FORMAT_AU | e.subformat, s.rate, s.channels, signal));
    }
    // Linear sources of every width, for the exports.
    for (const Encoding& e : kEncodings)
      ASSERT_TRUE(WriteDoublesWithSndfile(Wide(std::string("wav_") + e.name + "_" + s.name + ".wav"),
                                          SF_FORMAT_WAV | e.subformat, s.rate, s.channels, signal));
    ASSERT_TRUE(WriteDoublesWithSndfile(Wide(std::string("wav_pcm16_") + s.name + ".wav"),
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16, s.rate, s.channels, signal));
  }
}

// ---- Peer files imported -------------------------------------------------------------

struct WidePeer {
  std::string writer;
  const Encoding* encoding;
  const Shape* shape;
  std::string File() const { return writer + "_" + encoding->name + "_" + shape->name + ".au"; }
};

void PrintTo(const WidePeer& p, std::ostream* os) { *os << p.File(); }

std::vector<WidePeer> WidePeers() {
  std::vector<WidePeer> v;
  for (const char* writer : {"sox", "ffmpeg", "sndfile"})
    for (const Encoding& e : kEncodings)
      for (const Shape& s : kShapes) v.push_back({writer, &e, &s});
  return v;
}

class WidePeerFiles : public ::testing::TestWithParam<WidePeer> {
 protected:
  static void SetUpTestSuite() { MakeWideFiles(); }
};

TEST_P(WidePeerFiles, ImportEqualsLibsndfilesReadingAtFullPrecision) {
  const WidePeer& p = GetParam();
  const std::string in = Wide(p.File());
  const e2e::AuHeader h = e2e::ParseAuHeader(e2e::ReadFile(in));
  ASSERT_EQ(h.encoding, p.encoding->code) << "the peer wrote another encoding";
  ASSERT_EQ(h.channels, static_cast<uint32_t>(p.shape->channels));
  ASSERT_EQ(h.rate, static_cast<uint32_t>(p.shape->rate));

  const WideRead reference = ReadWideWithSndfile(in);
  ASSERT_TRUE(reference.ok) << reference.error;
  ASSERT_EQ(reference.info.format & SF_FORMAT_SUBMASK, p.encoding->subformat);
  ASSERT_EQ(reference.info.frames, p.shape->frames);
  for (const char* receptor : {"stream", "buffer"}) {
    SCOPED_TRACE(receptor);
    const std::string raw = Wide(p.File() + "." + receptor + ".raw");
    const e2e::RunResult r = RunCli({"import", in, raw, "--receptor", receptor});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(e2e::ReadFile(raw), reference.bytes) << "raw output: the samples little-endian at their own width";

    const std::string wav = Wide(p.File() + "." + receptor + ".wav");
    const e2e::RunResult w = RunCli({"import", in, wav, "--receptor", receptor});
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const WideRead got = ReadWideWithSndfile(wav);
    ASSERT_TRUE(got.ok) << got.error;
    // Samples wider than 16 bits are written in the extensible format.
    EXPECT_EQ(got.info.format, SF_FORMAT_WAVEX | p.encoding->subformat);
    EXPECT_EQ(got.info.samplerate, p.shape->rate);
    EXPECT_EQ(got.info.channels, p.shape->channels);
    EXPECT_EQ(got.bytes, reference.bytes);
    EXPECT_EQ(DecodeWithSoxToDoubles(wav), DecodeWithSoxToDoubles(in)) << "sox reads the WAV file as the AU file";
  }
}

INSTANTIATE_TEST_SUITE_P(SoxFfmpegLibsndfile, WidePeerFiles, ::testing::ValuesIn(WidePeers()),
                         [](const ::testing::TestParamInfo<WidePeer>& info) {
                           const WidePeer& p = info.param;
                           return p.writer + "_" + p.encoding->name + "_" + p.shape->name;
                         });

// ---- Exports read back -----------------------------------------------------------------

struct WideExport {
  std::string name;
  std::string input;  // in the wide folder
  std::string encoding;
  std::vector<std::string> options;  // beyond --compressor
  int rate;
  int channels;
  // The largest difference allowed between the export's samples and the source's, at
  // full scale 1.0, as libsndfile and sox read them; 0: every sample the same.
  double tolerance;
  bool mixedDown;  // stereo source averaged to mono
};

void PrintTo(const WideExport& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kKeep = {"--rate", "keep", "--channels", "keep"};

std::vector<WideExport> WideExports() {
  const double step24 = 1.0 / 8388608;
  std::vector<WideExport> v = {
      // Each width to itself, mono and stereo: every sample.
      {"Pcm24ToPcm24", "wav_pcm24_stereo_44k.wav", "pcm24", kKeep, 44100, 2, 0, false},
      {"Pcm32ToPcm32", "wav_pcm32_mono_8k.wav", "pcm32", kKeep, 8000, 1, 0, false},
      {"FloatToFloat", "wav_float_stereo_44k.wav", "float", kKeep, 44100, 2, 0, false},
      {"DoubleToDouble", "wav_double_mono_8k.wav", "double", kKeep, 8000, 1, 0, false},
      // Widening keeps every sample too.
      {"Pcm16ToPcm24", "wav_pcm16_mono_8k.wav", "pcm24", kKeep, 8000, 1, 0, false},
      {"Pcm16ToDouble", "wav_pcm16_stereo_44k.wav", "double", kKeep, 44100, 2, 0, false},
      {"Pcm24ToFloat", "wav_pcm24_mono_8k.wav", "float", kKeep, 8000, 1, 0, false},
      {"Pcm24ToPcm32", "wav_pcm24_stereo_44k.wav", "pcm32", kKeep, 44100, 2, 0, false},
      {"FloatToDouble", "wav_float_mono_8k.wav", "double", kKeep, 8000, 1, 0, false},
      // Narrowing rounds to the nearest step.
      {"FloatToPcm24", "wav_float_mono_8k.wav", "pcm24", kKeep, 8000, 1, step24 / 2 + 1e-12, false},
      {"Pcm32ToPcm24", "wav_pcm32_stereo_44k.wav", "pcm24", kKeep, 44100, 2, step24 / 2 + 1e-12, false},
      {"DoubleToFloat", "wav_double_stereo_44k.wav", "float", kKeep, 44100, 2, 6e-8, false},
      // Channels averaged at the source's precision.
      {"Pcm24StereoToMono",
       "wav_pcm24_stereo_44k.wav",
       "pcm24",
       {"--rate", "keep", "--channels", "1"},
       44100,
       1,
       step24 / 2 + 1e-12,
       true},
      {"DoubleStereoToMono",
       "wav_double_stereo_44k.wav",
       "double",
       {"--rate", "keep", "--channels", "1"},
       44100,
       1,
       1e-15,
       true},
      // AU files of the encoding, re-exported: the data as it was.
      {"SoxPcm24Reexported", "sox_pcm24_stereo_44k.au", "pcm24", kKeep, 44100, 2, 0, false},
      {"FfmpegFloatReexported", "ffmpeg_float_mono_8k.au", "float", kKeep, 8000, 1, 0, false},
      {"SndfileDoubleToPcm32", "sndfile_double_mono_8k.au", "pcm32", kKeep, 8000, 1, 0.5 / 2147483648.0 + 1e-15, false},
  };
#if MINIHOST_HAVE_SOXR
  v.push_back({"Pcm24Resampled",
               "wav_pcm24_stereo_44k.wav",
               "pcm24",
               {"--rate", "22050", "--channels", "keep"},
               22050,
               2,
               -1,
               false});
#endif
  return v;
}

// The source's samples as the export must hold them, at full scale: averaged down
// where the export has fewer channels.
std::vector<double> Expected(const WideExport& c, const std::vector<double>& source) {
  if (!c.mixedDown) return source;
  std::vector<double> mono;
  for (size_t i = 0; i + 1 < source.size(); i += 2) mono.push_back((source[i] + source[i + 1]) / 2);
  return mono;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

class WideExports_ : public ::testing::TestWithParam<WideExport> {
 protected:
  static void SetUpTestSuite() { MakeWideFiles(); }
};

TEST_P(WideExports_, ReadBackByLibsndfileAndSoxAsTheSourcesSamples) {
  const WideExport& c = GetParam();
  const Encoding& e = EncodingNamed(c.encoding);
  const std::string in = Wide(c.input);
  const std::string out = Wide("export_" + c.name + ".au");
  std::vector<std::string> args = {"export", in, out, "--compressor", c.encoding};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const e2e::RunResult r = RunCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const Bytes file = e2e::ReadFile(out);
  const e2e::AuHeader h = e2e::ParseAuHeader(file);
  EXPECT_EQ(h.encoding, e.code);
  EXPECT_EQ(h.rate, static_cast<uint32_t>(c.rate));
  EXPECT_EQ(h.channels, static_cast<uint32_t>(c.channels));

  const WideRead got = ReadWideWithSndfile(out);
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.info.format, SF_FORMAT_AU | e.subformat);
  EXPECT_EQ(got.info.samplerate, c.rate);
  EXPECT_EQ(got.info.channels, c.channels);
  const SoxInfo sox = SoxInfoOf(out);
  EXPECT_EQ(sox.rate, c.rate);
  EXPECT_EQ(sox.channels, c.channels);
  EXPECT_EQ(sox.frames, got.info.frames);

  const WideRead source = ReadWideWithSndfile(in);
  ASSERT_TRUE(source.ok) << source.error;
  if (c.tolerance < 0) {
    EXPECT_NEAR(static_cast<double>(got.info.frames),
                static_cast<double>(source.info.frames) * c.rate / source.info.samplerate, 2.0);
    return;
  }
  ASSERT_EQ(got.info.frames, source.info.frames);
  const std::vector<double> expected = Expected(c, source.values);
  ASSERT_EQ(got.values.size(), expected.size());
  EXPECT_LE(LargestDifference(got.values, expected), c.tolerance) << "as libsndfile reads them";
  if (c.tolerance == 0) {
    EXPECT_EQ(got.values, expected);
  }
  const std::vector<double> soxGot = DecodeWithSoxToDoubles(out);
  ASSERT_EQ(soxGot.size(), expected.size());
  if (c.tolerance == 0 && (source.info.format & SF_FORMAT_SUBMASK) == e.subformat) {
    // sox takes every sample to its own 32 bits; the same samples in the same coding
    // come out the same.
    EXPECT_EQ(soxGot, DecodeWithSoxToDoubles(in)) << "as sox reads them";
  } else {
    // sox's own 32 bits add at most a step of theirs (it rounds float and double
    // samples to them each its own way).
    EXPECT_LE(LargestDifference(soxGot, expected), c.tolerance + 1.0 / 2147483648.0) << "as sox reads them";
  }
  if (c.input.size() > 3 && c.input.substr(c.input.size() - 3) == ".au" &&
      c.input.find(c.encoding) != std::string::npos) {
    EXPECT_EQ(e2e::AuData(file), e2e::AuData(e2e::ReadFile(in))) << "re-exported data kept as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, WideExports_, ::testing::ValuesIn(WideExports()),
                         [](const ::testing::TestParamInfo<WideExport>& info) { return info.param.name; });

// Headerless 64-bit floats of either byte order (--input f64le and f64be), written by
// sox from the wide source: exported as doubles they keep every sample's bits, and as 16-bit
// linear they are the samples sox makes of the same file, within a step.
TEST(RawDoubleInput, ExportsAsSoxConvertsIt) {
  MakeWideFiles();
  const Shape& s = kShapes[1];
  const std::string shape = "," + std::to_string(s.rate) + "," + std::to_string(s.channels);
  for (const char* order : {"le", "be"}) {
    SCOPED_TRACE(order);
    const std::string raw = Wide(std::string("raw_double_") + order + ".f64");
    const std::string soxRaw = std::string("-t raw -e floating-point -b 64 ") + (order[0] == 'l' ? "-L " : "-B ");
    ASSERT_TRUE(Shell(Sox() + " -V1 " + Quote(SourceOf(s)) + " " + soxRaw + Quote(raw)));
    const std::string input = std::string("f64") + order + shape;

    const std::string doubles = Wide(std::string("raw_double_") + order + ".au");
    const e2e::RunResult d = RunCli(
        {"export", raw, doubles, "--input", input, "--compressor", "double", "--rate", "keep", "--channels", "keep"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const WideRead got = ReadWideWithSndfile(doubles);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.info.format, SF_FORMAT_AU | SF_FORMAT_DOUBLE);
    EXPECT_EQ(got.info.samplerate, s.rate);
    EXPECT_EQ(got.info.channels, s.channels);
    // The AU file's big-endian doubles are the raw file's, byte-swapped from little-endian.
    Bytes expected = e2e::ReadFile(raw);
    ASSERT_EQ(expected.size(), static_cast<size_t>(s.frames * s.channels * 8));
    if (order[0] == 'l')
      for (size_t i = 0; i < expected.size(); i += 8) std::reverse(expected.begin() + i, expected.begin() + i + 8);
    EXPECT_EQ(e2e::AuData(e2e::ReadFile(doubles)), expected);

    const std::string ours = Wide(std::string("raw_double_") + order + "_16.au");
    const std::string theirs = Wide(std::string("raw_double_") + order + "_16_sox.au");
    const e2e::RunResult r =
        RunCli({"export", raw, ours, "--input", input, "--bits", "16", "--rate", "keep", "--channels", "keep"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(Shell(Sox() + " -V1 -D -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) + " " +
                      soxRaw + Quote(raw) + " -e signed-integer -b 16 " + Quote(theirs)));
    const std::vector<int16_t> a = DecodeWithSox(ours);
    const std::vector<int16_t> b = DecodeWithSox(theirs);
    ASSERT_EQ(a.size(), static_cast<size_t>(s.frames * s.channels));
    ASSERT_EQ(a.size(), b.size());
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    EXPECT_LE(largest, 1);
  }
}

#if MINIHOST_HAVE_SOXR
// A quiet 24-bit tone, its peak at 40 steps of 16 bits, resampled to 24 bits at another
// rate keeps its detail below 16 bits: it matches sox's own very high quality
// conversion of the same file to better than 60 dB (both are libsoxr's), where a path
// through 16-bit samples comes to some 40 dB.
TEST(WideResampling, KeepsThePrecisionBelowSixteenBits) {
  MakeWideFiles();
  const int rate = 44100;
  std::vector<double> quiet;
  for (int i = 0; i < rate; ++i) quiet.push_back(0.0012 * std::sin(2 * 3.14159265358979323846 * 1000 * i / rate));
  const std::string in = Wide("quiet_tone_24bit.wav");
  ASSERT_TRUE(WriteDoublesWithSndfile(in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, rate, 1, quiet));
  const std::string ours = Wide("quiet_tone_minihost.au");
  const std::string theirs = Wide("quiet_tone_sox.wav");
  const e2e::RunResult r = RunCli({"export", in, ours, "--rate", "22050", "--compressor", "pcm24"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(Shell(Sox() + " -V1 -D " + Quote(in) + " -b 24 " + Quote(theirs) + " rate -v 22050"));
  const WideRead a = ReadWideWithSndfile(ours);
  const WideRead b = ReadWideWithSndfile(theirs);
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  EXPECT_EQ(a.info.format, SF_FORMAT_AU | SF_FORMAT_PCM_24);
  const size_t edge = 256;  // where the two filters start and stop differently
  const size_t n = std::min(a.values.size(), b.values.size());
  ASSERT_GT(n, 2 * edge);
  double signal = 0, noise = 0;
  for (size_t i = edge; i < n - edge; ++i) {
    const double d = a.values[i] - b.values[i];
    signal += b.values[i] * b.values[i];
    noise += d * d;
  }
  const double snr = 10 * std::log10(signal / std::max(noise, 1e-300));
  EXPECT_GE(snr, 60.0);
  RecordProperty("snr_db", std::to_string(snr));
}
#endif

}  // namespace
}  // namespace interop
