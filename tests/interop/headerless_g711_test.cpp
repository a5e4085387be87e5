// Headerless G.711, as telephone systems keep it: read by its name (.ul, .al...) or by
// --input, it imports to what sox decodes of it and exports as the same bytes in an AU
// file do; written, it is exactly the data an AU export of the same sound holds after
// its header. Names that sox reads as another headerless type are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

using e2e::Bytes;
using e2e::RunCli;

class HeaderlessG711 : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::string(E2E_SCRATCH_DIR) + "/headerless/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // sox's decoding of the headerless file as TYPE at rate and channels, to 16-bit samples.
  std::vector<int16_t> SoxDecodes(const std::string& path, const std::string& type, int rate, int channels) const {
    const std::string raw =
        Capture(Sox() + " -V1 -t " + type + " -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " +
                Quote(path) + " -t raw -e signed-integer -b 16 -L - 2>/dev/null");
    return e2e::FromLe16(Bytes(raw.begin(), raw.end()));
  }

  std::string dir_;
};

struct ReadCase {
  const char* name;     // the input's name
  const char* soxType;  // how sox is told to read it
  int rate;
  int channels;
  const char* input;  // --input, or null to go by the name
};

// Every code, so that each is decoded at least once, both ways.
TEST_F(HeaderlessG711, ImportDecodesAsSoxDoes) {
  const Bytes codes = e2e::AllBytes(3);
  for (const ReadCase& c : std::vector<ReadCase>{
           {"prompt.ul", "ul", 8000, 1, nullptr},
           {"prompt.ulaw", "ul", 8000, 1, nullptr},
           {"prompt.mu", "ul", 8000, 1, nullptr},
           {"prompt.al", "al", 8000, 1, nullptr},
           {"prompt.alaw", "al", 8000, 1, nullptr},
           {"stereo.bin", "ul", 16000, 2, "ulaw,16000,2"},
           {"stereo.raw", "al", 11025, 2, "alaw,11025,2"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string in = Path(c.name);
    e2e::WriteFile(in, codes);
    std::vector<std::string> line = {"import", in, Path("out.wav")};
    if (c.input) line.insert(line.end(), {"--input", c.input});
    const e2e::RunResult r = RunCli(line);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const SndfileRead wav = ReadWithSndfile(Path("out.wav"));
    ASSERT_TRUE(wav.ok) << wav.error;
    EXPECT_EQ(wav.info.samplerate, c.rate);
    EXPECT_EQ(wav.info.channels, c.channels);
    EXPECT_EQ(wav.samples, SoxDecodes(in, c.soxType, c.rate, c.channels));
  }
}

// Exporting headerless G.711 is exporting an AU file of the same bytes.
TEST_F(HeaderlessG711, ExportReadsItAsTheSameBytesInAnAuFile) {
  const Bytes codes = e2e::AllBytes(40);
  for (const ReadCase& c : std::vector<ReadCase>{
           {"p.ul", "ul", 8000, 1, nullptr},
           {"p.al", "al", 8000, 1, nullptr},
           {"p.raw", "al", 22050, 2, "alaw,22050,2"},
       }) {
    SCOPED_TRACE(c.name);
    const int32_t encoding = std::string(c.soxType) == "ul" ? 1 : 27;
    e2e::WriteFile(Path(c.name), codes);
    e2e::WriteFile(Path("same.au"), e2e::AuFile(encoding, c.rate, c.channels, codes));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{},
          std::vector<std::string>{"--rate", "keep", "--compressor", "none", "--bits", "16", "--channels", "keep"}}) {
      std::vector<std::string> headerless = {"export", Path(c.name), Path("headerless.au")};
      if (c.input) headerless.insert(headerless.end(), {"--input", c.input});
      headerless.insert(headerless.end(), options.begin(), options.end());
      std::vector<std::string> au = {"export", Path("same.au"), Path("from_au.au")};
      au.insert(au.end(), options.begin(), options.end());
      const e2e::RunResult a = RunCli(headerless);
      ASSERT_EQ(a.exitCode, 0) << a.err;
      const e2e::RunResult b = RunCli(au);
      ASSERT_EQ(b.exitCode, 0) << b.err;
      EXPECT_EQ(e2e::ReadFile(Path("headerless.au")), e2e::ReadFile(Path("from_au.au")));
    }
  }
}

struct WriteCase {
  const char* out;  // the output's name
  std::vector<std::string> options;
  const char* compressor;  // the AU export whose data the output must be
};

TEST_F(HeaderlessG711, ExportWritesTheAuExportsDataAlone) {
  const std::string source = e2e::SamplesDir() + "/sweep_stereo_44k.wav";
  for (const WriteCase& c : std::vector<WriteCase>{
           {"o.ul", {}, "ulaw"},
           {"o.ulaw", {"--compressor", "ulaw"}, "ulaw"},
           {"o.mu", {"--rate", "16000"}, "ulaw"},
           {"o.al", {}, "alaw"},
           {"o.ALAW", {"--channels", "keep"}, "alaw"},
           {"o.bin", {"--type", "ul"}, "ulaw"},
           {"o", {"--type", "al"}, "alaw"},
           // -e naming the coding the output holds.
           {"o.ul", {"-e", "mu-law"}, "ulaw"},
           {"o.ulaw", {"-e", "u-law", "--rate", "16000"}, "ulaw"},
           {"o.al", {"-e", "a-law"}, "alaw"},
           {"o", {"--type", "al", "-e", "a-law"}, "alaw"},
       }) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> line = {"export", source, Path(c.out)};
    line.insert(line.end(), c.options.begin(), c.options.end());
    const e2e::RunResult r = RunCli(line);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> au = {"export", source, Path("o.au"), "--compressor", c.compressor};
    for (size_t i = 0; i + 1 < c.options.size(); i += 2)
      if (c.options[i] != "--type" && c.options[i] != "--compressor" && c.options[i] != "-e")
        au.insert(au.end(), {c.options[i], c.options[i + 1]});
    const e2e::RunResult a = RunCli(au);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    const Bytes file = e2e::ReadFile(Path("o.au"));
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ(e2e::ReadFile(Path(c.out)), e2e::AuData(file));
  }
}

struct RefusalCase {
  std::vector<std::string> line;  // after the program; paths made in the scratch folder
  std::string message;            // a part of what is said
};

// Refused before anything is read or written: exit 2, and no output.
TEST_F(HeaderlessG711, RefusesWhatANameOrOptionCannotHold) {
  const std::string wav = e2e::SamplesDir() + "/sweep_stereo_44k.wav";
  const std::string ulaw = e2e::SamplesDir() + "/tone_ulaw_8k.au";
  const std::string alaw = e2e::SamplesDir() + "/tone_alaw_8k.au";
  e2e::WriteFile(Path("p.ul"), e2e::AllBytes(1));
  for (const RefusalCase& c : std::vector<RefusalCase>{
           {{"export", wav, "x.ul", "--compressor", "alaw"}, "--compressor alaw codes the sound otherwise"},
           {{"export", wav, "x.al", "--bits", "16"}, "whose codes are 8 bits"},
           {{"export", wav, "x.mu", "--type", "al"}, "--type al asks for headerless A-law"},
           {{"export", wav, "x.ul", "-e", "a-law"},
            "-e a-law codes the sound otherwise; leave -e out, or give -e mu-law"},
           {{"export", wav, "x.bin", "--type", "al", "-e", "mu-law"},
            "--type al asks for headerless A-law, but -e mu-law"},
           {{"export", wav, "x.ul", "-e", "mu-law", "--compressor", "ulaw"}, "-e mu-law and --compressor ulaw both"},
           {{"export", wav, "x.u8"}, "the name says .u8"},
           {{"export", wav, "x.s8"}, "the name says .s8"},
           {{"export", wav, "x.s16"}, "the name says .s16"},
           {{"export", wav, "x.sw"}, "the name says .sw"},
           {{"export", wav, "x.f32"}, "the name says .f32"},
           {{"export", wav, "x.gsm"}, "the name says .gsm"},
           {{"export", wav, "x.vox"}, "the name says .vox"},
           {{"import", ulaw, "x.s16"}, "the name says .s16"},
           {{"import", ulaw, "x.ul"}, "the name says .ul"},
           {{"import", alaw, "x.ul", "--mode", "data"}, "the data of"},
           {{"import", "p.ul", "x.au", "--mode", "file"}, "this input has no header"},
           {{"import", "p.ul", "x.raw", "--input", "s16le,8000,1"}, "no AU encoding stores s16le samples"},
       }) {
    std::vector<std::string> line = c.line;
    for (std::string& word : line)
      if (word.rfind("x.", 0) == 0 || word == "p.ul") word = Path(word);
    const e2e::RunResult r = RunCli(line);
    EXPECT_EQ(r.exitCode, 2) << line[2] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // An option is named only where it was given.
    if (std::find(line.begin(), line.end(), "--compressor") == line.end()) {
      EXPECT_EQ(r.err.find("--compressor"), std::string::npos) << r.err;
    }
    EXPECT_EQ(e2e::ListFolder(dir_), std::vector<std::string>{"p.ul"}) << line[2];
  }
}

// A batch to headerless output takes -e as a single export does: -e naming the coding
// the outputs hold writes each as the AU export's data; -e naming another is refused
// once, as a usage error, before any input is read (a missing one is not reported).
TEST_F(HeaderlessG711, BatchTakesEAsASingleExportDoes) {
  const std::string wav = e2e::SamplesDir() + "/sweep_stereo_44k.wav";
  const std::string tone = e2e::SamplesDir() + "/tone_ulaw_8k.au";
  std::filesystem::create_directories(Path("eo"));
  const e2e::RunResult r = RunCli({"export", wav, tone, "--out-dir", Path("eo"), "--type", "al", "-e", "a-law"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> outputs = e2e::ListFolder(Path("eo"));
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{"sweep_stereo_44k.al", "tone_ulaw_8k.al"}));
  ASSERT_EQ(RunCli({"export", wav, Path("o.au"), "--compressor", "alaw"}).exitCode, 0);
  EXPECT_EQ(e2e::ReadFile(Path("eo/sweep_stereo_44k.al")), e2e::AuData(e2e::ReadFile(Path("o.au"))));

  std::filesystem::create_directories(Path("refused"));
  const e2e::RunResult refused =
      RunCli({"export", wav, Path("missing.wav"), "--out-dir", Path("refused"), "--type", "al", "-e", "mu-law"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err, "minihost: export: " + Path("refused") +
                             "/sweep_stereo_44k.al: --type al asks for headerless A-law, but -e mu-law codes the "
                             "sound otherwise; leave -e out, or give -e a-law\n");
  EXPECT_TRUE(e2e::ListFolder(Path("refused")).empty());
}

// The data of a G.711 AU file is headerless G.711 under its name, and imports back to it.
TEST_F(HeaderlessG711, DataOfAnAuFileUnderItsName) {
  const std::string ulaw = e2e::SamplesDir() + "/tone_ulaw_8k.au";
  const e2e::RunResult r = RunCli({"import", ulaw, Path("d.ul"), "--mode", "data"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(e2e::ReadFile(Path("d.ul")), e2e::AuData(e2e::ReadFile(ulaw)));
  ASSERT_EQ(RunCli({"import", Path("d.ul"), Path("a.wav")}).exitCode, 0);
  ASSERT_EQ(RunCli({"import", ulaw, Path("b.wav")}).exitCode, 0);
  EXPECT_EQ(e2e::ReadFile(Path("a.wav")), e2e::ReadFile(Path("b.wav")));
}

}  // namespace
}  // namespace interop
