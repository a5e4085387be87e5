// Interop with sox, ffmpeg and libsndfile: the AU files they write import through the
// real module sample for sample as libsndfile decodes them, and the files minihost
// exports read back in both peers with the shape and samples expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

using e2e::Bytes;
using e2e::RunCli;

// A writer that cannot seek back to its header leaves the AU data size word at this value, which
// means the length was not known.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

// Sources, peer files and the outputs of the tests here share this one directory, and
// MakePeerFiles empties it, so nothing may be written there before that has run.
std::string PeersDir() { return std::string(E2E_SCRATCH_DIR) + "/peers"; }
std::string Peer(const std::string& name) { return PeersDir() + "/" + name; }

// One second at 8000 Hz. The mono WAV, the headerless raw file and libsndfile's own mono AU files
// are all written from these samples. The static is built once, so the reference stays valid for
// the whole run.
const std::vector<int16_t>& MonoSignal() {
  static const std::vector<int16_t> s = e2e::TestSignal16(8000);
  return s;
}
// Interleaved, 8002 samples for 4001 frames. The frame count is odd, so an export to one 8-bit
// channel has an odd number of data bytes.
const std::vector<int16_t>& StereoSignal() {
  static const std::vector<int16_t> s = e2e::TestSignal16(2 * 4001);
  return s;
}

// What a peer file is meant to hold, so a peer that wrote something else is caught too.
struct PeerFile {
  // A file in PeersDir() that ends in ".au". The name also becomes the test's name once those
  // three characters are cut off.
  std::string name;
  // The encoding word of the AU header: 1 is mu-law, 2 is 8-bit linear, 3 is 16-bit linear and 27
  // is A-law.
  uint32_t encoding;
  uint32_t channels;
  bool annotated;    // the data offset lies past the 24 header bytes
  bool unknownSize;  // the data size word has all bits set
};

// GoogleTest finds this by argument-dependent lookup and prints the name in a failure instead of
// the bytes of the struct.
void PrintTo(const PeerFile& p, std::ostream* os) { *os << p.name; }

// Each name has to match an output of MakePeerFiles, and the other fields state what that command
// should have put in the header. A new peer therefore needs a row here and a command there.
std::vector<PeerFile> PeerFiles() {
  return {
      {"sox_ulaw_mono.au", 1, 1, true, false},
      {"sox_alaw_mono.au", 27, 1, true, false},
      {"sox_s8_mono.au", 2, 1, true, false},
      {"sox_s16_stereo.au", 3, 2, true, false},
      {"sox_ulaw_stereo_comment.au", 1, 2, true, false},
      {"sox_alaw_unknown_size.au", 27, 1, true, true},
      {"sox_s16_unknown_size.au", 3, 1, true, true},
      {"ffmpeg_ulaw_mono.au", 1, 1, true, false},
      {"ffmpeg_alaw_stereo.au", 27, 2, true, false},
      {"ffmpeg_s8_stereo.au", 2, 2, true, false},
      {"ffmpeg_s16_stereo.au", 3, 2, true, false},
      {"ffmpeg_ulaw_unknown_size.au", 1, 1, true, true},
      {"ffmpeg_s16_stereo_unknown_size.au", 3, 2, true, true},
      {"sndfile_ulaw_mono.au", 1, 1, false, false},
      {"sndfile_alaw_stereo.au", 27, 2, false, false},
      {"sndfile_s8_mono.au", 2, 1, false, false},
      {"sndfile_s16_stereo.au", 3, 2, false, false},
  };
}

// Writes every peer file once for the whole run, into the build tree.
class PeerFiles_ : public ::testing::TestWithParam<PeerFile> {
 public:
  static void SetUpTestSuite() { MakePeerFiles(); }

  // Every suite here that needs the directory calls this, so each can run alone under a test
  // filter, in any order. The flag is set before the work starts, so a step that failed is not
  // tried again by the next suite. The function returns void because the ASSERT macros leave it
  // with a plain return.
  static void MakePeerFiles() {
    static bool made = false;
    if (made) return;
    made = true;
    // Files from an earlier run must go first, or an old one could stand in for a file that a peer
    // failed to write this time.
    std::filesystem::remove_all(PeersDir());
    std::filesystem::create_directories(PeersDir());
    const std::string mono = Peer("source_mono.wav");
    const std::string stereo = Peer("source_stereo.wav");
    const std::string monoRaw = Peer("source_mono.raw");
    ASSERT_TRUE(WriteWithSndfile(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, MonoSignal()));
    ASSERT_TRUE(WriteWithSndfile(stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, StereoSignal()));
    // Headerless little-endian 16-bit samples, the layout that rawIn below describes to sox.
    e2e::WriteFile(monoRaw, e2e::Le16(MonoSignal()));

    const std::string sox = Sox() + " -V1 ";
    // Raw input carries no header, so rate, encoding, width, byte order and channels are all
    // spelled out. The lone "-" makes sox read standard input.
    const std::string rawIn = "-t raw -r 8000 -e signed-integer -b 16 -L -c 1 - ";
    // Piped through cat, the output cannot be sought, and the size stays unknown.
    const std::string ffmpeg = Ffmpeg() + " -v error -y -i ";
    // In a sox command the format options apply to the file named after them, so they stand just
    // before the output. ffmpeg treats pipe:1 as a stream that cannot be sought even when the
    // shell sends it to a file, so its unknown-size files need no cat.
    const std::vector<std::string> commands = {
        sox + Quote(mono) + " -e mu-law " + Quote(Peer("sox_ulaw_mono.au")),
        sox + Quote(mono) + " -e a-law " + Quote(Peer("sox_alaw_mono.au")),
        sox + Quote(mono) + " -e signed-integer -b 8 " + Quote(Peer("sox_s8_mono.au")),
        sox + Quote(stereo) + " -e signed-integer -b 16 " + Quote(Peer("sox_s16_stereo.au")),
        sox + Quote(stereo) + " --comment 'made by sox for the interop test' -e mu-law " +
            Quote(Peer("sox_ulaw_stereo_comment.au")),
        "cat " + Quote(monoRaw) + " | " + sox + rawIn + "-t au -e a-law - | cat > " +
            Quote(Peer("sox_alaw_unknown_size.au")),
        "cat " + Quote(monoRaw) + " | " + sox + rawIn + "-t au -e signed-integer -b 16 - | cat > " +
            Quote(Peer("sox_s16_unknown_size.au")),
        ffmpeg + Quote(mono) + " -c:a pcm_mulaw " + Quote(Peer("ffmpeg_ulaw_mono.au")),
        ffmpeg + Quote(stereo) + " -c:a pcm_alaw " + Quote(Peer("ffmpeg_alaw_stereo.au")),
        ffmpeg + Quote(stereo) + " -c:a pcm_s8 " + Quote(Peer("ffmpeg_s8_stereo.au")),
        ffmpeg + Quote(stereo) + " -c:a pcm_s16be " + Quote(Peer("ffmpeg_s16_stereo.au")),
        ffmpeg + Quote(mono) + " -c:a pcm_mulaw -f au pipe:1 > " + Quote(Peer("ffmpeg_ulaw_unknown_size.au")),
        ffmpeg + Quote(stereo) + " -c:a pcm_s16be -f au pipe:1 > " + Quote(Peer("ffmpeg_s16_stereo_unknown_size.au")),
    };
    for (const std::string& c : commands) ASSERT_TRUE(Shell(c)) << c;
    // libsndfile takes the samples straight from memory, so these files need no source file and no
    // command.
    ASSERT_TRUE(WriteWithSndfile(Peer("sndfile_ulaw_mono.au"), SF_FORMAT_AU | SF_FORMAT_ULAW, 8000, 1, MonoSignal()));
    ASSERT_TRUE(
        WriteWithSndfile(Peer("sndfile_alaw_stereo.au"), SF_FORMAT_AU | SF_FORMAT_ALAW, 8000, 2, StereoSignal()));
    ASSERT_TRUE(WriteWithSndfile(Peer("sndfile_s8_mono.au"), SF_FORMAT_AU | SF_FORMAT_PCM_S8, 8000, 1, MonoSignal()));
    ASSERT_TRUE(
        WriteWithSndfile(Peer("sndfile_s16_stereo.au"), SF_FORMAT_AU | SF_FORMAT_PCM_16, 8000, 2, StereoSignal()));
  }
};

// The header is checked against the table first, so a peer that changed its output is told apart
// from an import that went wrong. Only then is the import compared with libsndfile's reading of
// the same file.
TEST_P(PeerFiles_, ImportEqualsLibsndfilesDecoding) {
  const PeerFile& p = GetParam();
  const std::string in = Peer(p.name);
  const Bytes file = e2e::ReadFile(in);
  const e2e::AuHeader h = e2e::ParseAuHeader(file);
  ASSERT_EQ(h.encoding, p.encoding) << "the peer wrote another encoding";
  ASSERT_EQ(h.channels, p.channels);
  // The AU header is six 32-bit words, 24 bytes. Data that starts later leaves room for an
  // annotation, which the importer has to skip rather than play.
  EXPECT_EQ(h.offset > 24, p.annotated) << "data offset " << h.offset;
  EXPECT_EQ(h.size == kUnknownSize, p.unknownSize) << "data size word " << h.size;

  const SndfileRead reference = ReadWithSndfile(in);
  ASSERT_TRUE(reference.ok) << reference.error;
  // Without this, an empty reference would match an empty import and the test would pass on
  // nothing.
  ASSERT_FALSE(reference.samples.empty());
  // Both receptors must give the same samples. Each writes to its own file, such as
  // sox_ulaw_mono.au.stream.raw, so one cannot be judged by the other's output.
  for (const char* receptor : {"stream", "buffer"}) {
    SCOPED_TRACE(receptor);
    const std::string out = Peer(p.name + "." + receptor + ".raw");
    const e2e::RunResult r = RunCli({"import", in, out, "--receptor", receptor});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes got = e2e::ReadFile(out);
    std::vector<int16_t> samples;
    // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 127 * 256 = 32512, the values
    // libsndfile gives for -128, 0 and 127.
    if (p.encoding == 2) {
      // The host's 8-bit layout is unsigned; libsndfile widens a sample s to s << 8.
      for (uint8_t b : got) samples.push_back(static_cast<int16_t>((b - 128) * 256));
    } else {
      // Mu-law, A-law and 16-bit sources are all compared as little-endian 16-bit output.
      samples = e2e::FromLe16(got);
    }
    EXPECT_EQ(samples, reference.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(SoxFfmpegLibsndfile, PeerFiles_, ::testing::ValuesIn(PeerFiles()),
                         [](const ::testing::TestParamInfo<PeerFile>& info) {
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so the ".au" is dropped and any dot left becomes an underscore.
                           std::string n = info.param.name.substr(0, info.param.name.size() - 3);
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

// ---- Exports read back by the peers ------------------------------------------------

struct ExportCase {
  std::string name;
  // MakePeerFiles must have made it, either as a WAV source or as one of the peers' AU files.
  std::string input;  // a peer file
  std::vector<std::string> options;
  int rate;
  int channels;
  int subformat;  // SF_FORMAT_ULAW and the like
  // Compared with the text sox prints for the encoding, so case and spacing count.
  const char* soxEncoding;
  // The width of a stored sample, thus 8 for mu-law and A-law although they decode to 16 bits.
  int soxBits;
  bool sameRate;  // the samples are then known exactly
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// The rows without options pin the defaults: 8000 Hz, one channel, mu-law, also from a stereo
// source. The last two rows change the rate and exist only in a build with soxr.
std::vector<ExportCase> ExportCases() {
  return {
    {"WavDefaults", "source_mono.wav", {}, 8000, 1, SF_FORMAT_ULAW, "u-law", 8, true},
        {"WavAlaw", "source_mono.wav", {"--compressor", "alaw"}, 8000, 1, SF_FORMAT_ALAW, "A-law", 8, true},
        {"WavLinear16",
         "source_mono.wav",
         {"--compressor", "none", "--bits", "16"},
         8000,
         1,
         SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         16,
         true},
        {"WavLinear8", "source_mono.wav", {"--compressor", "none"}, 8000, 1, SF_FORMAT_PCM_S8, "Signed Integer PCM", 8,
         true},
        {"StereoWavKept",
         "source_stereo.wav",
         {"--channels", "2", "--compressor", "none", "--bits", "16"},
         8000,
         2,
         SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         16,
         true},
        {"StereoWavDefaults", "source_stereo.wav", {}, 8000, 1, SF_FORMAT_ULAW, "u-law", 8, true},
        {"MonoToStereoAlaw",
         "source_mono.wav",
         {"--channels", "2", "--compressor", "alaw"},
         8000,
         2,
         SF_FORMAT_ALAW,
         "A-law",
         8,
         true},
        {"SoxMulawReexported", "sox_ulaw_mono.au", {}, 8000, 1, SF_FORMAT_ULAW, "u-law", 8, true},
        {"FfmpegStereo16Reexported",
         "ffmpeg_s16_stereo.au",
         {"--channels", "2", "--compressor", "none", "--bits", "16"},
         8000,
         2,
         SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         16,
         true},
        {"SndfileAlawReexported",
         "sndfile_alaw_stereo.au",
         {"--channels", "2", "--compressor", "alaw"},
         8000,
         2,
         SF_FORMAT_ALAW,
         "A-law",
         8,
         true},
        {"UnknownSizeReexported", "ffmpeg_ulaw_unknown_size.au", {}, 8000, 1, SF_FORMAT_ULAW, "u-law", 8, true},
#if MINIHOST_HAVE_SOXR
        {"Resampled11025",
         "source_mono.wav",
         {"--rate", "11025", "--compressor", "none", "--bits", "16"},
         11025,
         1,
         SF_FORMAT_PCM_16,
         "Signed Integer PCM",
         16,
         false},
        {"Resampled6000Mulaw", "source_stereo.wav", {"--rate", "6000"}, 6000, 1, SF_FORMAT_ULAW, "u-law", 8, false},
#endif
  };
}

// The samples an export must hold, from the source as libsndfile reads it: shaped as
// the host does (average down, copy up, narrow by dropping the low byte) and coded
// and decoded with the standard's tables.
std::vector<int16_t> ExpectedSamples(const ExportCase& c, const SndfileRead& source) {
  std::vector<int16_t> shaped;
  // Samples are interleaved, so channel i of frame f is at f * in + i.
  const int in = source.info.channels;
  const size_t frames = source.samples.size() / static_cast<size_t>(in);
  for (size_t f = 0; f < frames; ++f) {
    for (int j = 0; j < c.channels; ++j) {
      if (c.channels < in) {
        int sum = 0, count = 0;
        // Output channel j averages the source channels j, j + c.channels and so on. From stereo
        // to mono, j is 0 and i takes 0 and 1, so count ends at 2.
        for (int i = j; i < in; i += c.channels, ++count) sum += source.samples[f * in + i];
        // The mean rounded to the nearest, halves up, as sox mixes channels down.
        const int shifted = sum + count / 2;
        // C++ division cuts toward zero, so negative sums need their own branch to round down
        // after the half is added. With two channels a sum of 3 gives 4 / 2 = 2, a sum of -3 gives
        // -1, and a sum of -4 gives shifted = -3 and -((3 + 1) / 2) = -2, where plain -3 / 2 would
        // give -1.
        shaped.push_back(static_cast<int16_t>(shifted >= 0 ? shifted / count : -((-shifted + count - 1) / count)));
      } else {
        // With equal counts j % in is j and the channels pass unchanged. From mono to stereo it is
        // 0 for both, so the one channel is copied to each side.
        shaped.push_back(source.samples[f * in + (j % in)]);
      }
    }
  }
  // True only when the source already has the target's companding. An A-law source going to mu-law
  // would still have to be coded anew.
  const bool sourceCoded = (source.info.format & SF_FORMAT_SUBMASK) == c.subformat &&
                           (c.subformat == SF_FORMAT_ULAW || c.subformat == SF_FORMAT_ALAW);
  for (int16_t& s : shaped) {
    if (sourceCoded) continue;  // re-exported codes stay as they were
    // Coding and decoding at once gives the value a peer should read from the stored byte, with
    // the loss of the companding already in it.
    if (c.subformat == SF_FORMAT_ULAW) s = e2e::UlawDecode(e2e::UlawEncode(s));
    if (c.subformat == SF_FORMAT_ALAW) s = e2e::AlawDecode(e2e::AlawEncode(s));
    // Adding 128 before the shift rounds to the nearest 8-bit step: 100 gives 0, 200 gives 1 and
    // so 256. 32767 would round to 128, which does not fit 8 bits, so it is held at 127 and gives
    // 32512.
    if (c.subformat == SF_FORMAT_PCM_S8) s = static_cast<int16_t>(std::min(127, (s + 128) >> 8) * 256);
  }
  return shaped;
}

class Exports : public ::testing::TestWithParam<ExportCase> {
 protected:
  static void SetUpTestSuite() { PeerFiles_::MakePeerFiles(); }
};

// The exported file is looked at three ways, by its own header, by libsndfile and by sox, and all
// must agree on its shape before the samples are compared.
TEST_P(Exports, ReadBackByLibsndfileAndSox) {
  const ExportCase& c = GetParam();
  const std::string in = Peer(c.input);
  const std::string out = Peer("export_" + c.name + ".au");
  std::vector<std::string> args = {"export", in, out};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const e2e::RunResult r = RunCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const e2e::AuHeader h = e2e::ParseAuHeader(e2e::ReadFile(out));
  // The frame count the header claims: 16004 data bytes of 16-bit stereo are 16004 / (2 * 2) =
  // 4001 frames. Both peers' counts are held against it.
  const long frames = static_cast<long>(h.size) / (c.channels * (c.subformat == SF_FORMAT_PCM_16 ? 2 : 1));

  const SndfileRead got = ReadWithSndfile(out);
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.info.samplerate, c.rate);
  EXPECT_EQ(got.info.channels, c.channels);
  EXPECT_EQ(got.info.format, SF_FORMAT_AU | c.subformat);
  EXPECT_EQ(got.info.frames, frames);

  const SoxInfo sox = SoxInfoOf(out);
  EXPECT_EQ(sox.rate, c.rate);
  EXPECT_EQ(sox.channels, c.channels);
  EXPECT_EQ(sox.encoding, c.soxEncoding);
  EXPECT_EQ(sox.bits, c.soxBits);
  EXPECT_EQ(sox.frames, frames);

  const SndfileRead source = ReadWithSndfile(in);
  ASSERT_TRUE(source.ok) << source.error;
  if (c.sameRate) {
    EXPECT_EQ(frames, source.info.frames);
    const std::vector<int16_t> expected = ExpectedSamples(c, source);
    EXPECT_EQ(got.samples, expected);
    // sox decodes with its own code, so a file that only libsndfile reads as meant still fails
    // here.
    EXPECT_EQ(DecodeWithSox(out), expected);
  } else {
    // A resampled file is checked by length alone. The sources run at 8000 Hz, so 4001 frames at
    // 6000 Hz should give 3000.75, and two frames either way are allowed for the resampler's
    // rounding.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(source.info.frames) * c.rate / 8000, 2.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, Exports, ::testing::ValuesIn(ExportCases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

// Sources libsndfile reads in encodings wider than 16 bits, made by sox: a 440 Hz sine
// at -3 dBFS, exported to 16-bit linear AU at its own rate, keeps its level and equals
// sox's own conversion to 16 bits without dither within one step. Read as libsndfile
// reads integers from them, float data came out at -90 dBFS. sox reads CAF through
// libsndfile, which scales float data to its peak: the oracle for a CAF file is sox's
// conversion of the same samples written as a WAV file.
struct WideSource {
  std::string name;
  // Placed just before the output path, so sox applies them to the file it writes.
  std::string soxOptions;  // what sox writes the source as
  std::string extension;
  bool oracleFromWav = false;
};

class WideSources : public ::testing::TestWithParam<WideSource> {
 protected:
  // Uses none of the peer files, but needs the directory emptied and created before it writes its
  // own sources there.
  static void SetUpTestSuite() { PeerFiles_::MakePeerFiles(); }
};

// Dither adds random noise when sox narrows samples, which would blur a comparison to one step, so
// -D turns it off. If sox fails, Capture gives an empty string and the result is empty, which the
// caller's size check catches.
std::vector<int16_t> SoxTo16WithoutDither(const std::string& path) {
  const std::string raw =
      Capture(Sox() + " -V1 -D " + Quote(path) + " -t raw -e signed-integer -b 16 -L - 2>/dev/null");
  std::vector<int16_t> samples(raw.size() / 2);
  // The low byte comes first. Each char is made unsigned before it is widened, or a low byte of
  // 0x80 would extend its sign over the high byte.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  return samples;
}

TEST_P(WideSources, KeepTheirLevelAsSoxConvertsThem) {
  const WideSource& c = GetParam();
  const std::string in = Peer("wide_" + c.name + "." + c.extension);
  const std::string out = Peer("wide_" + c.name + ".au");
  const std::string oracle = c.oracleFromWav ? Peer("wide_" + c.name + "_oracle.wav") : in;
  const std::string sine = " synth 0.5 sine 440 gain -3";
  ASSERT_TRUE(Shell(Sox() + " -V1 -n -r 44100 " + c.soxOptions + " " + Quote(in) + sine));
  if (c.oracleFromWav) {
    ASSERT_TRUE(Shell(Sox() + " -V1 -n -r 44100 -b 32 -e floating-point " + Quote(oracle) + sine));
  }
  // The rate asked is the source's own, so no resampling takes part and the samples can be
  // compared one by one.
  const e2e::RunResult r = RunCli({"export", in, out, "--rate", "44100", "--bits", "16", "--compressor", "none"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SndfileRead ours = ReadWithSndfile(out);
  const std::vector<int16_t> theirs = SoxTo16WithoutDither(oracle);
  ASSERT_TRUE(ours.ok);
  // Stops the test before the loop below, which indexes both vectors by the length of one.
  ASSERT_EQ(ours.samples.size(), theirs.size());
  int peak = 0;
  int worst = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(ours.samples[i])));
    worst = std::max(worst, std::abs(static_cast<int>(ours.samples[i]) - theirs[i]));
  }
  EXPECT_LE(worst, 1);
  // -3 dB is a factor of about 0.708, a peak near 23198 of 32768. Silence would give minus
  // infinity and fail too.
  EXPECT_NEAR(20 * std::log10(peak / 32768.0), -3.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Peers, WideSources,
                         ::testing::Values(WideSource{"WavFloat", "-b 32 -e floating-point", "wav"},
                                           WideSource{"WavDouble", "-b 64 -e floating-point", "wav"},
                                           WideSource{"AiffFloat", "-b 32 -e floating-point", "aifc"},
                                           WideSource{"CafFloat", "-b 32 -e floating-point -t caf", "caf", true},
                                           WideSource{"Wav24", "-b 24", "wav"},
                                           WideSource{"Wav32", "-b 32 -e signed-integer", "wav"},
                                           WideSource{"Flac24", "-b 24", "flac"}),
                         [](const ::testing::TestParamInfo<WideSource>& i) { return i.param.name; });

#if MINIHOST_HAVE_SOXR
// A 44.1 kHz stereo WAV exported to 16-bit mono at 8000 Hz matches sox's conversion of
// the same file: both average the channels and low-pass before decimating.
TEST(Resampling, MatchesSoxWithin40Decibels) {
  // A plain TEST has no suite setup, so it asks for the directory itself.
  PeerFiles_::MakePeerFiles();
  const int rate = 44100;
  const int frames = 2 * rate;
  std::vector<int16_t> stereo;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pi2 = 2 * 3.14159265358979323846;
    // The amplitudes of a channel add up to 0.6 at most, so nothing clips. All four tones lie
    // below 4000 Hz, the limit at a rate of 8000, so both resamplers should keep them. The
    // channels differ, so a mix that took only one of them would show.
    stereo.push_back(static_cast<int16_t>(32767 * (0.4 * std::sin(pi2 * 440 * t) + 0.2 * std::sin(pi2 * 1500 * t))));
    stereo.push_back(static_cast<int16_t>(32767 * (0.3 * std::sin(pi2 * 700 * t) + 0.2 * std::sin(pi2 * 3000 * t))));
  }
  const std::string in = Peer("resample_source_44k_stereo.wav");
  ASSERT_TRUE(WriteWithSndfile(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, stereo));
  const std::string ours = Peer("resample_minihost.au");
  const std::string theirs = Peer("resample_sox.wav");
  const e2e::RunResult r =
      RunCli({"export", in, ours, "--rate", "8000", "--channels", "1", "--bits", "16", "--compressor", "none"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without dither, so that sox's noise is not counted as a difference.
  ASSERT_TRUE(Shell(Sox() + " -V1 -D " + Quote(in) + " -r 8000 -c 1 -b 16 -e signed-integer " + Quote(theirs)));

  const SndfileRead a = ReadWithSndfile(ours);
  const SndfileRead b = ReadWithSndfile(theirs);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.info.samplerate, 8000);
  EXPECT_EQ(a.info.channels, 1);
  EXPECT_NEAR(static_cast<double>(a.samples.size()), static_cast<double>(b.samples.size()), 2.0);
  // The edges are where the two filters start and stop differently; the steady sound
  // in between is what is compared.
  const size_t edge = 64;
  const size_t n = std::min(a.samples.size(), b.samples.size());
  // Keeps n - edge from wrapping below zero, as both are unsigned, and leaves samples to compare.
  ASSERT_GT(n, 2 * edge);
  double signal = 0, noise = 0;
  for (size_t i = edge; i < n - edge; ++i) {
    const double d = static_cast<double>(a.samples[i]) - b.samples[i];
    signal += static_cast<double>(b.samples[i]) * b.samples[i];
    noise += d * d;
  }
  // sox's output is the signal and the difference from it the noise. 40 dB means the difference
  // has at most 1/10000 of the signal's energy. The floor of 1.0 avoids a division by zero when
  // the two are identical.
  const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
  EXPECT_GE(snr, 40.0);
  RecordProperty("snr_db", std::to_string(snr));
}
#endif

}  // namespace
}  // namespace interop
