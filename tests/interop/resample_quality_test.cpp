// Each resampler quality --quality names makes a file sox reads at the rate and length
// asked, and the recipes differ: quick and very high do not give the same samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/cli_fixture.h"
#include "tests/interop/peers.h"

namespace interop {
namespace {

#if MINIHOST_HAVE_SOXR

class ResampleQuality : public ::testing::TestWithParam<std::string> {};

std::string QualityDir() { return std::string(E2E_SCRATCH_DIR) + "/resample_quality"; }

std::string ExportAt(const std::string& quality) {
  std::filesystem::create_directories(QualityDir());
  const std::string out = QualityDir() + "/" + quality + ".au";
  const e2e::RunResult r = e2e::RunCli({"export", e2e::SamplesDir() + "/sweep_stereo_44k.wav", out, "-r", "11.025k",
                                        "-c", "2", "-b", "16", "--quality", quality});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

TEST_P(ResampleQuality, MakesAFileSoxReads) {
  const std::string out = ExportAt(GetParam());
  const SoxInfo info = SoxInfoOf(out);
  EXPECT_EQ(info.rate, 11025);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.bits, 16);
  const SndfileRead source = ReadWithSndfile(e2e::SamplesDir() + "/sweep_stereo_44k.wav");
  ASSERT_TRUE(source.ok);
  EXPECT_NEAR(static_cast<double>(info.frames), source.info.frames * 11025.0 / source.info.samplerate, 1.0);
  const std::vector<int16_t> decoded = DecodeWithSox(out);
  EXPECT_EQ(static_cast<long>(decoded.size()), 2 * info.frames);
}

INSTANTIATE_TEST_SUITE_P(Levels, ResampleQuality, ::testing::Values("q", "l", "m", "h", "v"));

TEST(ResampleQualities, QuickAndVeryHighDiffer) {
  EXPECT_NE(e2e::ReadFile(ExportAt("q")), e2e::ReadFile(ExportAt("v")));
  EXPECT_NE(e2e::ReadFile(ExportAt("l")), e2e::ReadFile(ExportAt("h")));
}

#endif

}  // namespace
}  // namespace interop
