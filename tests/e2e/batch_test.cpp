// Many files in one run: --out-dir takes every operand as an input and writes each to
// DIR/<name>.<kind's extension>, byte for byte what a single run writes, whatever the
// number of jobs; a file that fails is its own line and the rest go on; collisions are
// refused before anything is read or written; --no-clobber leaves existing outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

// Short prompts of different tones and lengths, 16-bit mono AU files, as a set of voice
// prompts is: at 16 kHz, so that every export resamples them, where the build can.
constexpr int32_t kPromptRate = MINIHOST_HAVE_SOXR ? 16000 : 8000;

std::vector<std::string> MakePrompts(const std::function<std::string(const std::string&, const Bytes&)>& make,
                                     int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    std::vector<int16_t> samples(1600 + 37 * i);
    for (size_t n = 0; n < samples.size(); ++n)
      samples[n] = static_cast<int16_t>(12000 * std::sin(0.01 * (i + 3) * static_cast<double>(n)));
    paths.push_back(make("prompt" + std::to_string(i) + ".au", AuFile(3, kPromptRate, 1, Be16(samples))));
  }
  return paths;
}

class BatchTest : public CliTest {
 protected:
  std::vector<std::string> Prompts(int count) {
    return MakePrompts([this](const std::string& name, const Bytes& bytes) { return Make(name, bytes); }, count);
  }
  RunResult RunWith(std::vector<std::string> line, const std::vector<std::string>& more) {
    line.insert(line.end(), more.begin(), more.end());
    return RunCli(line, false);
  }
};

struct BatchCase {
  const char* name;
  const char* command;
  std::vector<std::string> options;  // for every file, batch or single
  const char* extension;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchOutputs : public BatchTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchOutputs, AreWhatSingleRunsWriteWhateverTheJobs) {
  const BatchCase& c = GetParam();
  const std::vector<std::string> inputs = Prompts(9);
  for (const char* jobs : {"1", "4", "0"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string dir = Path(std::string("out") + jobs);
    std::vector<std::string> line = {c.command};
    line.insert(line.end(), inputs.begin(), inputs.end());
    line.insert(line.end(), c.options.begin(), c.options.end());
    const RunResult r = RunWith(line, {"--out-dir", dir, "--jobs", jobs});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListFolder(dir).size(), inputs.size());
    for (const std::string& in : inputs) {
      const std::string name = std::filesystem::path(in).stem().string() + c.extension;
      std::vector<std::string> single = {c.command, in, Path("single" + std::string(c.extension))};
      single.insert(single.end(), c.options.begin(), c.options.end());
      ASSERT_EQ(RunCli(single).exitCode, 0);
      EXPECT_EQ(ReadFile(dir + "/" + name), ReadFile(Path("single" + std::string(c.extension)))) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchOutputs,
                         ::testing::Values(BatchCase{"DefaultExport", "export", {}, ".au"},
                                           BatchCase{"ExportToHeaderlessMulaw", "export", {"--type", "ul"}, ".ul"},
                                           BatchCase{"ImportToWav", "import", {}, ".wav"},
                                           BatchCase{"ImportData", "import", {"--mode", "data"}, ".raw"}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// The options apply to each file: the batch and the single runs above are given them.
TEST_F(BatchTest, OptionsApplyToEveryFile) {
  const std::vector<std::string> inputs = Prompts(3);
  std::vector<std::string> line = {"export"};
  line.insert(line.end(), inputs.begin(), inputs.end());
  const RunResult r = RunWith(line, {"--out-dir", Path("o"), "-j", "2", "--rate", "keep", "--bits", "16"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& in : inputs) {
    const AuHeader h = ParseAuHeader(ReadFile(Path("o/" + std::filesystem::path(in).stem().string() + ".au")));
    EXPECT_EQ(h.rate, static_cast<uint32_t>(kPromptRate));
    EXPECT_EQ(h.encoding, 3u);
  }
}

TEST_F(BatchTest, ABadFileIsReportedAndTheOthersGoOn) {
  std::vector<std::string> inputs = Prompts(6);
  inputs.insert(inputs.begin() + 3, Make("broken.au", Bytes{'R', 'I', 'F', 'F', 1, 2, 3}));
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string dir = Path(std::string("out") + jobs);
    std::vector<std::string> line = {"export"};
    line.insert(line.end(), inputs.begin(), inputs.end());
    const RunResult r = RunWith(line, {"--out-dir", dir, "--jobs", jobs});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("minihost: " + Path("broken.au") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(")\n"), std::string::npos) << r.err;  // the reason closes the file's line
    const std::string last = "minihost: 1 of 7 files failed\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    std::vector<std::string> written = ListFolder(dir);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"prompt0.au", "prompt1.au", "prompt2.au", "prompt3.au", "prompt4.au",
                                                 "prompt5.au"}));
  }
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> line;  // words a/, b/, x, y... are scratch paths
  std::string message;
  bool needsLinks = false;     // c/ is a link to a/, and l/x.au a link to a/x.au
  bool needsHardLink = false;  // h/x.au is a hard link to a/x.au
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class BatchRefusals : public BatchTest, public ::testing::WithParamInterface<RefusalCase> {};

// Refused with exit 2 before any file is read or written: the inputs stay, nothing is made.
TEST_P(BatchRefusals, BeforeAnyFileIsTouched) {
  const RefusalCase& c = GetParam();
  std::filesystem::create_directories(Path("a"));
  std::filesystem::create_directories(Path("b"));
  Make("a/x.wav", AuFile(3, 8000, 1, Be16({1, 2, 3})));  // AU files under other names: every build reads them
  Make("b/x.wav", AuFile(3, 8000, 1, Be16({4, 5, 6})));
  Make("a/x.au", AuFile(3, 8000, 1, Be16({1, 2, 3})));
  if (c.needsLinks) {
    std::error_code error;
    std::filesystem::create_directory_symlink(Path("a"), Path("c"), error);
    std::filesystem::create_directories(Path("l"));
    if (!error) std::filesystem::create_symlink(Path("a/x.au"), Path("l/x.au"), error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  if (c.needsHardLink) {
    std::error_code error;
    std::filesystem::create_directories(Path("h"));
    std::filesystem::create_hard_link(Path("a/x.au"), Path("h/x.au"), error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  }
  std::vector<std::string> line;
  for (const std::string& word : c.line) line.push_back(word.find('/') != std::string::npos ? Path(word) : word);
  const RunResult r = RunCli(line);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(Path("out"))) << "the output folder was made";
  EXPECT_EQ(ReadFile(Path("a/x.au")), AuFile(3, 8000, 1, Be16({1, 2, 3})));
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRefusals,
    ::testing::Values(
        RefusalCase{"TwoInputsOneOutput", {"export", "a/x.wav", "b/x.wav", "--out-dir", "out/"}, "a/x.wav and "},
        RefusalCase{"OutputIsAnInput", {"export", "a/x.au", "--out-dir", "a/"}, "would be written over the input"},
        RefusalCase{"OutputIsAnInputByAnotherName",
                    {"import", "a/x.au", "--out-dir", "a/./", "--mode", "file"},
                    "would be written over the input"},
        RefusalCase{"OutputFolderIsALinkToTheInputs",
                    {"export", "a/x.au", "--out-dir", "c/"},
                    "would be written over the input",
                    true},
        RefusalCase{
            "OutputIsALinkToAnInput", {"export", "a/x.au", "--out-dir", "l/"}, "would be written over the input", true},
        // One file by two names that no resolving of paths makes equal.
        RefusalCase{"OutputIsAHardLinkToAnInput",
                    {"export", "a/x.au", "--out-dir", "h/"},
                    "h/x.au would be written over the input",
                    false,
                    true},
        RefusalCase{"EmptyOutDir", {"export", "a/x.wav", "--out-dir", ""}, "--out-dir: the folder's name is empty"},
        RefusalCase{"StandardInput", {"export", "a/x.wav", "-", "--out-dir", "out/"}, "standard input"},
        RefusalCase{
            "ThreeFilesWithoutOutDir", {"export", "a/x.wav", "b/x.wav", "b/y.au"}, "several inputs need --out-dir DIR"},
        RefusalCase{"NoOutput", {"export", "a/x.wav"}, "export: OUT is required"},
        RefusalCase{"JobsNotANumber",
                    {"export", "a/x.wav", "--out-dir", "out/", "--jobs", "many"},
                    "--jobs: many is not a number of jobs"},
        RefusalCase{"TooManyJobs", {"export", "a/x.wav", "--out-dir", "out/", "-j", "257"}, "from 0"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(BatchTest, NoClobberLeavesWhatExistsAndConvertsWhatIsNew) {
  const std::vector<std::string> inputs = Prompts(4);
  // A single run.
  const std::string single = Make("kept.au", Bytes{'o', 'l', 'd'});
  RunResult r = RunCli({"export", inputs[0], single, "--no-clobber"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "minihost: " + single + ": exists; left as it is\n");
  EXPECT_EQ(ReadFile(single), (Bytes{'o', 'l', 'd'}));
  r = RunCli({"export", inputs[0], Path("new.au"), "-n"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(FileExists(Path("new.au")));

  // A batch run again after a new prompt came: only that one is converted.
  std::vector<std::string> line = {"export"};
  line.insert(line.end(), inputs.begin(), inputs.begin() + 3);
  ASSERT_EQ(RunWith(line, {"--out-dir", Path("o")}).exitCode, 0);
  WriteFile(Path("o/prompt1.au"), Bytes{'m', 'i', 'n', 'e'});
  // A link to nothing is an output that exists too: nothing is written through it.
  std::error_code error;
  std::filesystem::create_symlink("nowhere.au", Path("o/link"), error);
  const bool linked = !error;  // a system without links keeps prompt2.au as the batch wrote it
  if (linked) std::filesystem::rename(Path("o/link"), Path("o/prompt2.au"));
  line.push_back(inputs[3]);
  r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", "2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* kept : {"prompt0.au", "prompt1.au", "prompt2.au"})
    EXPECT_NE(r.err.find(Path(std::string("o/") + kept) + ": exists; left as it is\n"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Path("o/prompt1.au")), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(FileExists(Path("o/prompt3.au")));
  if (linked) {
    EXPECT_TRUE(std::filesystem::is_symlink(Path("o/prompt2.au")));
    EXPECT_FALSE(FileExists(Path("o/nowhere.au"))) << "the link was written through";
    std::filesystem::remove(Path("o/prompt2.au"));
  }
  // Without it, the output is replaced.
  line.pop_back();
  ASSERT_EQ(RunWith(line, {"--out-dir", Path("o")}).exitCode, 0);
  EXPECT_NE(ReadFile(Path("o/prompt1.au")), (Bytes{'m', 'i', 'n', 'e'}));
}

}  // namespace
}  // namespace e2e
