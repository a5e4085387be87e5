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
  r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", "2", "--verbose"});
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

// A batch run again says in one line how many outputs it left, and names each only with
// --verbose; in one process and in workers alike.
TEST_F(BatchTest, NoClobberCountsWhatABatchLeaves) {
  const std::vector<std::string> inputs = Prompts(5);
  std::vector<std::string> line = {"export"};
  line.insert(line.end(), inputs.begin(), inputs.end());
  ASSERT_EQ(RunWith(line, {"--out-dir", Path("o")}).exitCode, 0);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    RunResult r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", jobs});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "minihost: 5 outputs exist; left as they were\n");

    std::filesystem::remove(Path("o/prompt1.au"));
    std::filesystem::remove(Path("o/prompt3.au"));
    std::filesystem::remove(Path("o/prompt4.au"));
    r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", jobs, "-v"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string lines = r.err;
    const std::string summary = "minihost: 2 outputs exist; left as they were\n";
    ASSERT_GE(lines.size(), summary.size()) << lines;
    EXPECT_EQ(lines.substr(lines.size() - summary.size()), summary) << "the count ends the run's lines";
    for (const char* kept : {"prompt0.au", "prompt2.au"}) {
      const std::string told = "minihost: " + Path(std::string("o/") + kept) + ": exists; left as it is\n";
      const size_t at = lines.find(told);
      ASSERT_NE(at, std::string::npos) << r.err;
      lines.erase(at, told.size());
    }
    EXPECT_EQ(lines, summary) << "lines besides the kept outputs' and the count: " << r.err;
    EXPECT_EQ(ListFolder(Path("o")).size(), 5u);

    std::filesystem::remove(Path("o/prompt0.au"));
    std::filesystem::remove(Path("o/prompt2.au"));
    std::filesystem::remove(Path("o/prompt3.au"));
    std::filesystem::remove(Path("o/prompt4.au"));
    r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", jobs});
    EXPECT_EQ(r.err, "minihost: 1 output exists; left as it was\n");
    // --quiet says nothing of them.
    r = RunWith(line, {"--out-dir", Path("o"), "-n", "-j", jobs, "-v", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// --update makes an output again only where its input was written after it, or where it
// is missing; one left is counted as -n's are, and named with --verbose.
TEST_F(BatchTest, UpdateConvertsWhatIsMissingOrOlderThanItsInput) {
  const std::vector<std::string> inputs = Prompts(4);  // prompt0: older output, 1: newer, 2: as old, 3: missing
  std::vector<std::string> line = {"export"};
  line.insert(line.end(), inputs.begin(), inputs.end());
  const auto now = std::filesystem::file_time_type::clock::now();
  const Bytes mine = {'m', 'i', 'n', 'e'};
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string dir = Path(std::string("o") + jobs);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 3; ++i) WriteFile(dir + "/prompt" + std::to_string(i) + ".au", mine);
    std::filesystem::last_write_time(inputs[0], now);
    std::filesystem::last_write_time(dir + "/prompt0.au", now - std::chrono::hours(1));
    std::filesystem::last_write_time(inputs[1], now - std::chrono::hours(1));
    std::filesystem::last_write_time(dir + "/prompt1.au", now);
    std::filesystem::last_write_time(inputs[2], now);
    std::filesystem::last_write_time(dir + "/prompt2.au", now);

    RunResult r = RunWith(line, {"--out-dir", dir, "-u", "-j", jobs});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "minihost: 2 outputs are up to date; left as they were\n");
    EXPECT_NE(ReadFile(dir + "/prompt0.au"), mine) << "an output older than its input was left";
    EXPECT_EQ(ReadFile(dir + "/prompt1.au"), mine);
    EXPECT_EQ(ReadFile(dir + "/prompt2.au"), mine);
    EXPECT_TRUE(FileExists(dir + "/prompt3.au"));

    // The input touched: made again, and named with --verbose where left.
    std::filesystem::last_write_time(inputs[1], now + std::chrono::hours(1));
    const std::string report = dir + ".jsonl";
    r = RunWith(line, {"--out-dir", dir, "--update", "-j", jobs, "--verbose", "--report", report});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Its report says the same: exists for what it left.
    const Bytes reportBytes = ReadFile(report);
    const std::string lines(reportBytes.begin(), reportBytes.end());
    for (int i = 0; i < 4; ++i) {
      const std::string out = "\"output\":\"" + dir + "/prompt" + std::to_string(i) + ".au\",\"status\":\"";
      const std::string status = i == 1 ? "converted" : "exists";
      EXPECT_NE(lines.find(out + status + "\""), std::string::npos) << i << ": " << lines;
    }
    EXPECT_NE(ReadFile(dir + "/prompt1.au"), mine);
    EXPECT_EQ(ReadFile(dir + "/prompt2.au"), mine);
    const std::string left = ": up to date (not older than its input); left as it is\n";
    for (const char* name : {"prompt0.au", "prompt2.au", "prompt3.au"}) {
      std::string told = "minihost: " + dir;
      told += "/";
      told += name;
      told += left;
      EXPECT_NE(r.err.find(told), std::string::npos) << name << ": " << r.err;
    }
    EXPECT_EQ(r.err.find("prompt1.au"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("minihost: 3 outputs are up to date; left as they were\n"), std::string::npos) << r.err;
  }
}

// A single run of -u says its one line of an output it leaves; with -n as well, -n wins
// and an existing output is never replaced, however old.
TEST_F(BatchTest, UpdateInASingleRunAndWithNoClobber) {
  const std::string in = Prompts(1).front();
  const std::string out = Make("out.au", Bytes{'o', 'l', 'd'});
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(in, now - std::chrono::hours(1));
  RunResult r = RunCli({"export", in, out, "-u"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "minihost: " + out + ": up to date (not older than its input); left as it is\n");
  EXPECT_EQ(ReadFile(out), (Bytes{'o', 'l', 'd'}));

  std::filesystem::last_write_time(in, now + std::chrono::hours(1));
  r = RunCli({"export", in, out, "-u", "-n"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "minihost: " + out + ": exists; left as it is\n");
  EXPECT_EQ(ReadFile(out), (Bytes{'o', 'l', 'd'}));

  r = RunCli({"export", in, out, "-u"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ParseAuHeader(ReadFile(out)).encoding, 1u);  // made again: 8000 Hz mu-law
  // A missing input fails as it would without -u.
  r = RunCli({"export", Path("none.au"), out, "-u"});
  ExpectOneLineFailure(r, Path("none.au"));
}

// Every pair of inputs that would write one output is named, in one usage error, before
// anything is made; past 20, the rest are counted.
TEST_F(BatchTest, EveryCollisionIsNamed) {
  RunResult r = RunCli({"export", "en/menu/main.wav", "de/menu/main.wav", "en/welcome.wav", "de/welcome.wav",
                        "fr/other.wav", "--out-dir", Path("D")});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  for (const char* pair : {"en/menu/main.wav and de/menu/main.wav would both be written to ",
                           "en/welcome.wav and de/welcome.wav would both be written to "})
    EXPECT_NE(r.err.find(pair), std::string::npos) << pair << ": " << r.err;
  EXPECT_NE(r.err.find(Path("D/main.au")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Path("D/welcome.au")), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("other"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("more"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(Path("D")));

  // Three inputs of one output, and 25 pairs: 20 named, the rest counted.
  std::vector<std::string> line = {"export", "a/x.wav", "b/x.wav", "c/x.wav"};
  for (int i = 0; i < 25; ++i) {
    line.push_back("en/p" + std::to_string(i) + ".wav");
    line.push_back("de/p" + std::to_string(i) + ".wav");
  }
  line.push_back("--out-dir");
  line.push_back(Path("D"));
  r = RunCli(line);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("a/x.wav, b/x.wav and c/x.wav would all be written to " + Path("D/x.au")), std::string::npos)
      << r.err;
  for (int i = 0; i < 19; ++i) {
    const std::string pair = "en/p" + std::to_string(i) + ".wav and de/p" + std::to_string(i) + ".wav would both";
    EXPECT_NE(r.err.find(pair), std::string::npos) << pair << ": " << r.err;
  }
  EXPECT_EQ(r.err.find("en/p19.wav"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("and 6 more"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(Path("D")));
}

}  // namespace
}  // namespace e2e
