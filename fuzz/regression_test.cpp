// Replays, through each harness's entry function, its seed corpus
// (fuzz/corpus/<harness>/) and every input that ever made it fail
// (fuzz/regressions/<harness>/), so that both run as an ordinary test in every
// configuration, Windows under Wine included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harnesses.h"

// Each case is named by its harness.
void PrintTo(const FuzzHarness& harness, std::ostream* os) { *os << harness.name; }

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs every file of folder; the number run.
size_t ReplayFolder(const FuzzHarness& harness, const fs::path& folder) {
  size_t run = 0;
  if (!fs::is_directory(folder)) return run;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    const std::vector<uint8_t> input = ReadFile(e.path());
    EXPECT_EQ(harness.entry(input.data(), input.size()), "") << e.path().string();
    ++run;
  }
  return run;
}

class Replay : public testing::TestWithParam<FuzzHarness> {};

TEST_P(Replay, SeedCorpusAndRegressionsPass) {
  SetModulePath(QEL_MODULE_PATH);
  const fs::path root(QEL_FUZZ_DIR);
  // The seeds must be found, or the replay would pass by running nothing.
  EXPECT_GT(ReplayFolder(GetParam(), root / "corpus" / GetParam().name), 0u) << "no seeds found under " << root;
  ReplayFolder(GetParam(), root / "regressions" / GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Harnesses, Replay, testing::ValuesIn(kFuzzHarnesses),
                         [](const testing::TestParamInfo<FuzzHarness>& info) { return std::string(info.param.name); });

}  // namespace
