// Sources whose header gives no length: a FLAC stream written to a pipe (its
// STREAMINFO holds 0 samples, which libsndfile reports as SF_COUNT_MAX frames) exports
// byte for byte as the same sound written to a file, with its length, does.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

struct UnknownLengthCase {
  std::string name;
  std::string ffmpegOptions;  // what the source is encoded as
  std::vector<std::string> exportOptions;
};

void PrintTo(const UnknownLengthCase& c, std::ostream* os) { *os << c.name; }

class UnknownLength : public ::testing::TestWithParam<UnknownLengthCase> {};

TEST_P(UnknownLength, ExportsAsTheSameSoundWithItsLength) {
  const UnknownLengthCase& c = GetParam();
  const std::string dir = std::string(E2E_SCRATCH_DIR) + "/unknown_length/" + c.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string source = e2e::SamplesDir() + "/sweep_stereo_44k.wav";
  const std::string streamed = dir + "/streamed.flac";
  const std::string filed = dir + "/filed.flac";
  const std::string ffmpeg = Ffmpeg() + " -v error -y -i " + Quote(source) + " " + c.ffmpegOptions;
  ASSERT_TRUE(Shell(ffmpeg + " -f flac - > " + Quote(streamed)));
  ASSERT_TRUE(Shell(ffmpeg + " " + Quote(filed)));

  // The case holds only if the peers see the two files as the issue does.
  SF_INFO info{};
  SNDFILE* f = sf_open(streamed.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  ASSERT_EQ(info.frames, SF_COUNT_MAX) << "the stream has a length after all";
  const SndfileRead reference = ReadWithSndfile(filed);
  ASSERT_TRUE(reference.ok);
  ASSERT_GT(reference.info.frames, 0);

  std::vector<std::string> streamedArgs = {"export", streamed, dir + "/streamed.au"};
  std::vector<std::string> filedArgs = {"export", filed, dir + "/filed.au"};
  streamedArgs.insert(streamedArgs.end(), c.exportOptions.begin(), c.exportOptions.end());
  filedArgs.insert(filedArgs.end(), c.exportOptions.begin(), c.exportOptions.end());
  const e2e::RunResult a = e2e::RunCli(streamedArgs);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const e2e::RunResult b = e2e::RunCli(filedArgs);
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const e2e::Bytes got = e2e::ReadFile(dir + "/streamed.au");
  EXPECT_EQ(got, e2e::ReadFile(dir + "/filed.au"));
  const e2e::AuHeader h = e2e::ParseAuHeader(got);
  EXPECT_GT(h.size, 0u);
  EXPECT_EQ(got.size(), h.offset + h.size);
}

INSTANTIATE_TEST_SUITE_P(
    FlacStreams, UnknownLength,
    ::testing::Values(UnknownLengthCase{"Stereo16Kept", "", {"--rate", "keep", "--channels", "keep", "--bits", "16"}},
                      UnknownLengthCase{"WriterDefaults", "", {}},
                      UnknownLengthCase{"Mono24Kept", "-ac 1 -sample_fmt s32", {"--rate", "keep", "--bits", "24"}},
                      UnknownLengthCase{"Stereo16Float", "", {"--channels", "keep", "--compressor", "float"}}),
    [](const ::testing::TestParamInfo<UnknownLengthCase>& i) { return i.param.name; });

}  // namespace
}  // namespace interop
