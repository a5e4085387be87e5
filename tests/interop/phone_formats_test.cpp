// The files telephone systems ask for: G.711 and linear PCM in WAV files, written by
// export and by import --mode data, and headerless 16-bit linear by its .sln names.
// Each is read back by sox and ffprobe, and held against the AU export of the same
// sound: the same samples, and for G.711 the very bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

using e2e::Bytes;

uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The chunks of a WAV file as its own sizes say, checked to add up to the file.
struct WavChunks {
  bool ok = false;
  uint16_t formatTag = 0;  // the plain tag, or the extensible format's sub-format
  bool hasFact = false;
  uint32_t factFrames = 0;
  Bytes data;
};

WavChunks ReadChunks(const Bytes& file) {
  WavChunks w;
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || Le32(file, 4) != file.size() - 8) return w;
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
    const uint32_t size = Le32(file, at + 4);
    if (at + 8 + size > file.size()) return w;
    const auto* body = file.data() + at + 8;
    if (id == "fmt ") {
      w.formatTag = static_cast<uint16_t>(body[0] | body[1] << 8);
      if (w.formatTag == 0xFFFE) w.formatTag = static_cast<uint16_t>(body[24] | body[25] << 8);
    } else if (id == "fact") {
      w.hasFact = true;
      w.factFrames = Le32(file, at + 8);
    } else if (id == "data") {
      w.data.assign(body, body + size);
    }
    at += 8 + size + size % 2;
    w.ok = at == file.size();
  }
  return w;
}

std::string CodecOf(const std::string& path) {
  std::string codec =
      Capture(Ffprobe() + " -v error -show_entries stream=codec_name -of csv=p=0 " + Quote(path) + " 2>/dev/null");
  while (!codec.empty() && codec.back() == '\n') codec.pop_back();
  return codec;
}

Bytes Swapped16(const Bytes& bytes) {
  Bytes swapped(bytes.size());
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    swapped[i] = bytes[i + 1];
    swapped[i + 1] = bytes[i];
  }
  return swapped;
}

class PhoneFormats : public e2e::CliTest {
 protected:
  std::string Sweep() const { return e2e::SamplesDir() + "/sweep_stereo_44k.wav"; }
};

struct WavKind {
  const char* name;
  std::vector<std::string> options;
  const char* soxEncoding;
  int bits;
  const char* codec;    // ffprobe's name
  uint16_t formatTag;   // 1 PCM, 3 float, 6 A-law, 7 mu-law
  const char* g711Out;  // the headerless export whose bytes the data must be; null for none
};

// Every encoding export writes, in a WAV file: what sox and ffprobe make of it, the
// same samples as the AU file of the same export, a fact chunk beside every coding but
// integer PCM, and for G.711 the very bytes the headerless export writes.
TEST_F(PhoneFormats, ExportWritesEveryEncodingInAWavFile) {
  const std::vector<std::string> keep = {"--rate", "keep", "--channels", "keep"};
  for (const WavKind& c : std::vector<WavKind>{
           {"ulaw8k", {}, "u-law", 8, "pcm_mulaw", 7, "p.ul"},
           {"alaw8k", {"-e", "a-law"}, "A-law", 8, "pcm_alaw", 6, "p.al"},
           {"ulawStereo", keep, "u-law", 8, "pcm_mulaw", 7, nullptr},
           {"linear8",
            {"--bits", "8", "--compressor", "none", "--rate", "keep"},
            "Unsigned Integer PCM",
            8,
            "pcm_u8",
            1,
            nullptr},
           {"linear16",
            {"--bits", "16", "--rate", "keep", "--channels", "keep"},
            "Signed Integer PCM",
            16,
            "pcm_s16le",
            1,
            nullptr},
           {"linear16at8k", {"--bits", "16"}, "Signed Integer PCM", 16, "pcm_s16le", 1, nullptr},
           {"linear24", {"--bits", "24", "--channels", "keep"}, "Signed Integer PCM", 24, "pcm_s24le", 1, nullptr},
           {"linear32", {"--bits", "32"}, "Signed Integer PCM", 32, "pcm_s32le", 1, nullptr},
           {"float",
            {"-e", "floating-point", "--bits", "32", "--channels", "keep"},
            "Floating Point PCM",
            32,
            "pcm_f32le",
            3,
            nullptr},
           {"double", {"--bits", "64", "--rate", "keep"}, "Floating Point PCM", 64, "pcm_f64le", 3, nullptr},
       }) {
    SCOPED_TRACE(c.name);
    const std::string wav = Path(std::string(c.name) + ".wav");
    const std::string au = Path(std::string(c.name) + ".au");
    std::vector<std::string> line = {"export", Sweep(), wav};
    line.insert(line.end(), c.options.begin(), c.options.end());
    Succeed(line);
    line[2] = au;
    Succeed(line);

    const SoxInfo got = SoxInfoOf(wav);
    const SoxInfo reference = SoxInfoOf(au);
    EXPECT_EQ(got.encoding, c.soxEncoding);
    EXPECT_EQ(got.bits, c.bits);
    EXPECT_EQ(got.rate, reference.rate);
    EXPECT_EQ(got.channels, reference.channels);
    EXPECT_EQ(got.frames, reference.frames);
    EXPECT_EQ(CodecOf(wav), c.codec);
    EXPECT_EQ(DecodeWithSoxToDoubles(wav), DecodeWithSoxToDoubles(au));

    const WavChunks chunks = ReadChunks(e2e::ReadFile(wav));
    ASSERT_TRUE(chunks.ok);
    EXPECT_EQ(chunks.formatTag, c.formatTag);
    EXPECT_EQ(chunks.hasFact, c.formatTag != 1);
    if (chunks.hasFact) {
      EXPECT_EQ(chunks.factFrames, static_cast<uint32_t>(reference.frames));
    }
    if (c.g711Out != nullptr) {  // the name alone says the encoding
      Succeed({"export", Sweep(), Path(c.g711Out)});
      EXPECT_EQ(chunks.data, e2e::ReadFile(Path(c.g711Out)));
    }
  }
}

// A WAV file pads a data chunk of odd size to an even one.
TEST_F(PhoneFormats, WavFilesArePadded) {
  const std::string odd = Make("odd.au", e2e::AuFile(1, 8000, 1, Bytes{0x10, 0x20, 0x30}));
  Succeed({"export", odd, Path("odd.wav")});
  const Bytes file = e2e::ReadFile(Path("odd.wav"));
  EXPECT_EQ(file.size() % 2, 0u);
  const WavChunks chunks = ReadChunks(file);
  ASSERT_TRUE(chunks.ok);
  EXPECT_EQ(chunks.data, (Bytes{0x10, 0x20, 0x30}));
  EXPECT_EQ(chunks.factFrames, 3u);
}

// A sound whose figures a WAV header's fields cannot state is refused before anything
// is written, not written with wrapped ones.
TEST_F(PhoneFormats, ExportRefusesAWavFileItsHeaderCannotState) {
  const e2e::RunResult r = e2e::RunCli({"export", e2e::SamplesDir() + "/tone_ulaw_8k.au", Path("big.wav"), "--bits",
                                        "64", "--channels", "1024", "--rate", "600000"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("its byte rate (4915200000 bytes a second) does not fit the header's 32-bit field"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(e2e::FileExists(Path("big.wav")));
}

// import --mode data keeps the stored encoding: G.711 codes byte for byte, linear
// samples in WAV's byte order and sign, each decoding as the AU file does.
TEST_F(PhoneFormats, ImportOfTheDataWritesItInAWavFileOfTheSameEncoding) {
  Succeed({"export", Sweep(), Path("wide.au"), "--bits", "24"});
  Succeed({"export", Sweep(), Path("float.au"), "-e", "floating-point", "--bits", "32"});
  struct DataCase {
    std::string in;
    const char* codec;
    bool sameBytes;  // the data is the AU file's own
  };
  const std::string samples = e2e::SamplesDir();
  for (const DataCase& c : std::vector<DataCase>{
           {samples + "/tone_ulaw_8k.au", "pcm_mulaw", true},
           {samples + "/tone_alaw_8k.au", "pcm_alaw", true},
           {samples + "/tone_linear8_11k.au", "pcm_u8", false},
           {samples + "/fifth_linear16_stereo_22k.au", "pcm_s16le", false},
           {Path("wide.au"), "pcm_s24le", false},
           {Path("float.au"), "pcm_f32le", false},
       }) {
    SCOPED_TRACE(c.in);
    const std::string wav = Path("data.wav");
    Succeed({"import", c.in, wav, "--mode", "data"});
    EXPECT_EQ(CodecOf(wav), c.codec);
    EXPECT_EQ(DecodeWithSoxToDoubles(wav), DecodeWithSoxToDoubles(c.in));
    const WavChunks chunks = ReadChunks(e2e::ReadFile(wav));
    ASSERT_TRUE(chunks.ok);
    if (c.sameBytes) {
      EXPECT_EQ(chunks.data, e2e::AuData(e2e::ReadFile(c.in)));
    }
  }
}

// An encoding WAV has no form of is refused before anything is written.
TEST_F(PhoneFormats, ImportOfDataWavHasNoFormOfIsRefused) {
  const std::string g721 = Path("g721.au");
  ASSERT_TRUE(WriteWithSndfile(g721, SF_FORMAT_AU | SF_FORMAT_G721_32, 8000, 1, e2e::TestSignal16(800)));
  const e2e::RunResult r = e2e::RunCli({"import", g721, Path("g.wav"), "--mode", "data"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("a WAV file holds no 4-bit G.721 ADPCM data"), std::string::npos) << r.err;
  EXPECT_FALSE(e2e::FileExists(Path("g.wav")));
}

// .sln is the 16-bit samples of an AU export at 8000 Hz mono, little-endian; .sln16 the
// same at 16000 Hz. sox reads each as -t sln, and export reads them back by the name.
TEST_F(PhoneFormats, SignedLinearIsSixteenBitLittleEndianAtTheNamesRate) {
  struct SlnCase {
    const char* name;
    const char* rate;
  };
  for (const SlnCase& c : std::vector<SlnCase>{{"p.sln", "8000"}, {"p.sln16", "16000"}}) {
    SCOPED_TRACE(c.name);
    const std::string sln = Path(c.name);
    Succeed({"export", Sweep(), sln});
    Succeed({"export", Sweep(), Path("p.au"), "--bits", "16", "--rate", c.rate});
    const Bytes bytes = e2e::ReadFile(sln);
    EXPECT_EQ(bytes, Swapped16(e2e::AuData(e2e::ReadFile(Path("p.au")))));
    const std::string soxRead = Capture(Sox() + " -V1 -t sln -r " + c.rate + " " + Quote(sln) +
                                        " -t raw -e signed-integer -b 16 -L - 2>/dev/null");
    EXPECT_EQ(Bytes(soxRead.begin(), soxRead.end()), bytes);

    Succeed({"export", sln, Path("back.au"), "--bits", "16", "--rate", "keep"});
    const Bytes back = e2e::ReadFile(Path("back.au"));
    EXPECT_EQ(e2e::ParseAuHeader(back).rate, static_cast<uint32_t>(std::stoi(c.rate)));
    EXPECT_EQ(Swapped16(e2e::AuData(back)), bytes);
  }
}

// What a .sln name holds is fixed: options that ask for other samples are refused.
TEST_F(PhoneFormats, SignedLinearRefusesOtherSamples) {
  struct Refusal {
    std::vector<std::string> options;
    const char* reason;
  };
  for (const Refusal& c : std::vector<Refusal>{
           {{"-e", "a-law"}, "16-bit linear mono at 8000 Hz, but -e a-law asks for other samples"},
           {{"--bits", "8"}, "but --bits 8 asks for other samples"},
           {{"--rate", "16000"}, "but --rate asks for another rate"},
           {{"--rate", "keep"}, "but --rate asks for another rate"},
           {{"--channels", "2"}, "but --channels asks for more"},
       }) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> line = {"export", Sweep(), Path("x.sln")};
    line.insert(line.end(), c.options.begin(), c.options.end());
    const e2e::RunResult r = e2e::RunCli(line);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(e2e::FileExists(Path("x.sln")));
  }
  Succeed({"export", Sweep(), Path("ok.sln"), "--rate", "8000", "--channels", "1", "-e", "signed-integer"});
}

// A batch names its outputs by the type it was given, as prompt folders hold them.
TEST_F(PhoneFormats, ABatchNamesItsOutputsByTheType) {
  const std::string tone = e2e::SamplesDir() + "/tone_ulaw_8k.au";
  for (const std::string type : {"ulaw", "alaw", "sln16", "wav"}) {
    SCOPED_TRACE(type);
    const std::string dir = Path(type);
    Succeed({"export", Sweep(), tone, "--out-dir", dir, "--type", type});
    std::vector<std::string> names = e2e::ListFolder(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sweep_stereo_44k." + type, "tone_ulaw_8k." + type}));
    Succeed({"export", tone, Path("one." + type)});
    EXPECT_EQ(e2e::ReadFile(dir + "/tone_ulaw_8k." + type), e2e::ReadFile(Path("one." + type)));
  }
}

// info of headerless sound tells its shape and length as soxi tells them of the same
// file read as the same type, in text and in JSON.
TEST_F(PhoneFormats, InfoOfHeaderlessSoundTellsWhatSoxiTells) {
  struct InfoCase {
    const char* name;
    size_t bytes;
    const char* input;  // --input, or null to go by the name
    const char* soxType;
    int rate;
    int channels;
    const char* encoding;
  };
  for (const InfoCase& c : std::vector<InfoCase>{
           {"odd.ul", 8001, nullptr, "-t ul", 8000, 1, "8-bit G.711 mu-law"},
           {"p.alaw", 4000, nullptr, "-t al", 8000, 1, "8-bit G.711 A-law"},
           {"p.sln", 3200, nullptr, "-t sln", 8000, 1, "16-bit linear PCM, little-endian"},
           {"p.sln16", 3201, nullptr, "-t sln -r 16000", 16000, 1, "16-bit linear PCM, little-endian"},
           {"call.bin", 6000, "s16le,16000,2", "-t s16 -r 16000 -c 2", 16000, 2, "16-bit linear PCM, little-endian"},
           {"empty.ul", 0, nullptr, "-t ul", 8000, 1, "8-bit G.711 mu-law"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, Bytes(c.bytes, 0x55));
    std::vector<std::string> line = {"info", path};
    if (c.input) line.insert(line.end(), {"--input", c.input});
    const e2e::RunResult text = Succeed(line);
    line.push_back("--json");
    const e2e::RunResult json = Succeed(line);

    const std::string decoded =
        Capture(Sox() + " -V1 " + c.soxType + " " + Quote(path) + " -t raw -e signed-integer -b 16 - 2>/dev/null");
    const size_t frames = decoded.size() / 2 / static_cast<size_t>(c.channels);
    EXPECT_NE(text.out.find("encoding: " + std::string(c.encoding) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("sample rate: " + std::to_string(c.rate) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("channels: " + std::to_string(c.channels) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("frames: " + std::to_string(frames) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(json.out.find("\"frames\": " + std::to_string(frames) + ","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"sample_rate\": " + std::to_string(c.rate) + ","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"headerless\": true"), std::string::npos) << json.out;
  }
}

}  // namespace
}  // namespace interop
