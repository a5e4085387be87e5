// Interop in the ADPCM AU encodings the host decodes through libsndfile: G.721 and
// G.723 at 24 and 40 kbit/s. libsndfile is the peer that writes them (sox and ffmpeg
// read them but write none into AU files); its files, mono at two rates, import raw
// and as WAV sample for sample as libsndfile reads them, and export to mu-law as
// their decoded samples do.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

using e2e::RunCli;

std::string AdpcmDir() { return std::string(E2E_SCRATCH_DIR) + "/adpcm"; }
std::string Adpcm(const std::string& name) { return AdpcmDir() + "/" + name; }

// One row of the table: the header code and the libsndfile subformat must name the same encoding,
// since the file is written from subformat and then checked against code.
struct AdpcmFile {
  const char* name;
  uint32_t code;
  int subformat;
  int rate;
  int frames;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const AdpcmFile& f, std::ostream* os) { *os << f.name; }

// Each encoding comes at 8000 and 16000 Hz, and lengths such as 8001, 7999 and 12345 keep the
// frame counts from all being round.
const AdpcmFile kFiles[] = {
    {"g721_8k", 23, SF_FORMAT_G721_32, 8000, 8000},    {"g721_16k", 23, SF_FORMAT_G721_32, 16000, 12345},
    {"g723_24_8k", 25, SF_FORMAT_G723_24, 8000, 8001}, {"g723_24_16k", 25, SF_FORMAT_G723_24, 16000, 16000},
    {"g723_40_8k", 26, SF_FORMAT_G723_40, 8000, 7999}, {"g723_40_16k", 26, SF_FORMAT_G723_40, 16000, 20000},
};

class AdpcmFiles : public ::testing::TestWithParam<AdpcmFile> {
 protected:
  // Runs once before the suite's first test, so both tests read the same inputs; each output name
  // is built by adding to the input's name, so no test overwrites an input.
  static void SetUpTestSuite() {
    std::filesystem::remove_all(AdpcmDir());
    std::filesystem::create_directories(AdpcmDir());
    for (const AdpcmFile& f : kFiles) {
      std::vector<double> signal;
      // The two sines peak at no more than 0.5 + 0.2 = 0.7 of full scale, so the input cannot
      // clip. Dividing by the rate keeps the pitches the same, about 350 and 1448 Hz, at either
      // rate.
      for (int i = 0; i < f.frames; ++i)
        signal.push_back(0.5 * std::sin(i * 2200.0 / f.rate) + 0.2 * std::sin(i * 9100.0 / f.rate));
      ASSERT_TRUE(
          WriteDoublesWithSndfile(Adpcm(std::string(f.name) + ".au"), SF_FORMAT_AU | f.subformat, f.rate, 1, signal));
    }
  }
};

TEST_P(AdpcmFiles, ImportEqualsLibsndfilesDecoding) {
  const AdpcmFile& f = GetParam();
  const std::string in = Adpcm(std::string(f.name) + ".au");
  const e2e::AuHeader h = e2e::ParseAuHeader(e2e::ReadFile(in));
  ASSERT_EQ(h.encoding, f.code) << "libsndfile wrote another encoding";
  const SndfileRead reference = ReadWithSndfile(in);
  ASSERT_TRUE(reference.ok) << reference.error;
  // The decoder may return more frames than were written, so the comparisons below use the
  // reference's own length, not f.frames.
  ASSERT_GE(reference.info.frames, f.frames);
  for (const char* receptor : {"stream", "buffer"}) {
    SCOPED_TRACE(receptor);
    const std::string raw = in + "." + receptor + ".raw";
    const e2e::RunResult r = RunCli({"import", in, raw, "--receptor", receptor});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(e2e::FromLe16(e2e::ReadFile(raw)), reference.samples);
  }
  const std::string wav = in + ".wav";
  const e2e::RunResult w = RunCli({"import", in, wav});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const SndfileRead got = ReadWithSndfile(wav);
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(got.info.samplerate, f.rate);
  EXPECT_EQ(got.samples, reference.samples);
}

TEST_P(AdpcmFiles, ExportsAsItsDecodedSamples) {
  const AdpcmFile& f = GetParam();
  const std::string in = Adpcm(std::string(f.name) + ".au");
  const std::string out = in + ".exported.au";
  // Keeping the rate and asking for 16 bits gives linear samples with no resampling, so the output
  // can be compared exactly with the decoded input.
  const e2e::RunResult r = RunCli({"export", in, out, "--rate", "keep", "--bits", "16"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const SndfileRead got = ReadWithSndfile(out);
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.info.format, SF_FORMAT_AU | SF_FORMAT_PCM_16);
  EXPECT_EQ(got.info.samplerate, f.rate);
  EXPECT_EQ(got.samples, ReadWithSndfile(in).samples);
  // A second reader, sox, must agree, so the check does not rest on libsndfile alone.
  EXPECT_EQ(DecodeWithSox(out), got.samples);
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique, so new
// rows in kFiles must keep to that.
INSTANTIATE_TEST_SUITE_P(Libsndfile, AdpcmFiles, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<AdpcmFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace interop
