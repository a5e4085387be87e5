// info says whether import would take a file, and why not, from import's own checks:
// for each kind of header import refuses, and for files it takes, the JSON's
// importable and import_problem, the text's imports line, and an import that agrees
// (it fails with that reason, or it succeeds).
#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

Bytes WithWord(Bytes file, size_t word, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[word * 4 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return file;
}

struct ImportableCase {
  std::string name;
  Bytes file;
  std::string problem;  // empty: it imports
};

void PrintTo(const ImportableCase& c, std::ostream* os) { *os << c.name; }

std::vector<ImportableCase> ImportableCases() {
  const Bytes linear = AuFile(3, 8000, 1, Be16({1, -1, 2, -2}));
  std::vector<ImportableCase> cases = {
      {"Good", linear, ""},
      {"RateZero", WithWord(linear, 4, 0), "sample rate 0 is not a rate (1 to 2147483647 Hz)"},
      {"NoChannels", WithWord(linear, 5, 0), "0 channels: a sound needs from 1 to 2147483647"},
      {"OffsetInsideHeader", WithWord(linear, 1, 20), "data offset 20 lies inside the 24-byte header"},
      {"OffsetBeyondFile", WithWord(linear, 1, 4000), "data offset 4000 lies beyond the end of the file (32 bytes)"},
      {"EncodingNotDecoded", WithWord(linear, 3, 8), "its encoding, 8 (fragmented sample data), is not one"},
      // Imported as far as it holds, and a size of 0 as no sound: both import.
      {"CutShort", WithWord(linear, 2, 4000), ""},
      {"SizeZeroWithBytesAfter", WithWord(linear, 2, 0), ""},
  };
#if MINIHOST_HAVE_SNDFILE
  cases.push_back(
      {"StereoG721", AuFile(23, 8000, 2, AllBytes(1)), "the g721 decoder cannot decode 2 channels at 8000 Hz"});
  cases.push_back({"MonoG721", AuFile(23, 8000, 1, AllBytes(1)), ""});
#endif
  return cases;
}

class Importable : public CliTest, public ::testing::WithParamInterface<ImportableCase> {};

TEST_P(Importable, InfoSaysWhatImportDoes) {
  const ImportableCase& c = GetParam();
  const std::string in = Make("in.au", c.file);

  const RunResult json = Succeed({"info", "--json", in});
  const nlohmann::json j = nlohmann::json::parse(json.out).at(0);
  EXPECT_EQ(j["importable"], c.problem.empty());
  if (c.problem.empty()) {
    EXPECT_TRUE(j["import_problem"].is_null()) << j["import_problem"];
  } else {
    ASSERT_TRUE(j["import_problem"].is_string());
    EXPECT_EQ(j["import_problem"].get<std::string>().rfind(c.problem, 0), 0u) << j["import_problem"];
  }
  const RunResult text = Succeed({"info", in});
  const std::string line = c.problem.empty() ? "\nimports: yes\n" : "\nimports: no (" + c.problem;
  EXPECT_NE(text.out.find(line), std::string::npos) << text.out;

  const RunResult import = Run({"import", in, Path("out.wav")});
  if (c.problem.empty()) {
    EXPECT_EQ(import.exitCode, 0) << import.err;
  } else {
    EXPECT_EQ(import.exitCode, 1);
    EXPECT_EQ(import.err.rfind("minihost: " + in + ": " + c.problem, 0), 0u) << import.err;
    EXPECT_FALSE(FileExists(Path("out.wav")));
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, Importable, ::testing::ValuesIn(ImportableCases()),
                         [](const ::testing::TestParamInfo<ImportableCase>& i) { return i.param.name; });

// A header whose data size is 0 while bytes follow it: info counts them, and import
// warns that it imports none of them.
TEST_F(CliTest, SizeZeroWithBytesAfterIsShownAndWarnedOf) {
  const std::string in = Make("rec.au", AuFileWithSizeWord(3, 8000, 1, Be16({1, -1, 2, -2}), 0));
  const RunResult text = Succeed({"info", in});
  EXPECT_NE(text.out.find("\ndata size: 0 (8 bytes follow the header, which it does not count)\n"), std::string::npos)
      << text.out;
  EXPECT_EQ(nlohmann::json::parse(Succeed({"info", "--json", in}).out).at(0)["uncounted_bytes"], 8);
  const RunResult r = RunCli({"import", in, Path("rec.raw")}, false);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "minihost: " + in +
                       ": warning: the header gives 0 data bytes, the file holds 8 bytes after it that the header "
                       "does not count; importing none\n");
  EXPECT_TRUE(ReadFile(Path("rec.raw")).empty());
  // A file whose size is 0 and that holds nothing after its header is no warning.
  const std::string empty = Make("empty.au", AuFile(3, 8000, 1, {}));
  EXPECT_EQ(RunCli({"import", empty, Path("empty.raw")}, false).err, "");
}

// A file past the host's 2 GiB: info needs only its header, and shows it; import, which
// refuses it for its size, is what importable says. The file is sparse: it takes no room.
TEST_F(CliTest, AFileOver2GiBShowsItsHeaderAndWhyItDoesNotImport) {
  const int64_t data = int64_t{3} << 30;
  const std::string in = Make("huge.au", AuFileWithSizeWord(3, 44100, 2, Be16({1, 2}), static_cast<uint32_t>(data)));
  std::filesystem::resize_file(in, static_cast<uintmax_t>(24 + data));
  const RunResult json = Succeed({"info", "--json", in});
  const nlohmann::json j = nlohmann::json::parse(json.out).at(0);
  EXPECT_EQ(j["file_size"], 24 + data);
  EXPECT_EQ(j["data_bytes"], data);
  EXPECT_EQ(j["sample_rate"], 44100);
  EXPECT_EQ(j["importable"], false);
  const std::string problem = "the file holds " + std::to_string(24 + data) + " bytes";
  EXPECT_EQ(j["import_problem"].get<std::string>().rfind(problem, 0), 0u) << j["import_problem"];
  const RunResult import = Run({"import", in, Path("out.wav")});
  EXPECT_EQ(import.exitCode, 1);
  EXPECT_NE(import.err.find("is too large to read"), std::string::npos) << import.err;
}

}  // namespace
}  // namespace e2e
