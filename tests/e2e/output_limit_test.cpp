// An export whose output would be over the host's 2 GiB limit is refused before
// anything is written, with the size the sound would take and the limit.
#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

#if MINIHOST_HAVE_SOXR

struct TooLarge {
  std::string name;
  int seconds;  // of mu-law at 8000 Hz, converted to 1 MHz and 1024 channels
  std::vector<std::string> options;
  int64_t bytes;  // what the refused sound would take
};

void PrintTo(const TooLarge& c, std::ostream* os) { *os << c.name; }

class OutputLimit : public CliTest, public ::testing::WithParamInterface<TooLarge> {};

TEST_P(OutputLimit, IsRefusedWithTheSizeAndTheLimit) {
  const TooLarge& c = GetParam();
  const std::string in = Make("in.au", AuFile(1, 8000, 1, Bytes(8000 * static_cast<size_t>(c.seconds), 0xFF)));
  std::vector<std::string> args = {"export", in, Path("huge.au"), "--channels", "1024", "--rate", "1000000"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "minihost: " + Path("huge.au") + ": the output would be too large: its sound would take " +
                       std::to_string(c.bytes) +
                       " bytes, and the host's streams hold at most 2147483647 (2 GiB less one) (ErrFileTooLarge "
                       "0x80041F04)\n");
  EXPECT_TRUE(ListFolder(dir_).size() == 1) << "only the input is left";
}

INSTANTIATE_TEST_SUITE_P(Export, OutputLimit,
                         ::testing::Values(
                             // 16-bit linear samples, refused by the converter itself: 2 s at 1 MHz, 1024 channels.
                             TooLarge{"Linear16", 2, {"--bits", "16"}, 4096000000},
                             // 16-bit samples that fit, coded wider by the host's linear codecs.
                             TooLarge{"Pcm24", 1, {"--bits", "24"}, 3072000000},
                             TooLarge{"Double", 1, {"--bits", "64"}, 8192000000}),
                         [](const ::testing::TestParamInfo<TooLarge>& i) { return i.param.name; });

#endif

}  // namespace
}  // namespace e2e
