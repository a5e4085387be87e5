/*
 * Runs the command line inside the test's own process, and builds, takes apart and codes the audio
 * bytes that tests feed to it and compare with its output. A test names files in its scratch
 * folder through Path or Make, passes them by way of Run or Succeed to RunCli, then looks at the
 * returned RunResult or reads the written file back. AU words are big-endian and WAV words
 * little-endian, so each format has its own byte writer. The checks made here record gtest
 * failures but return to the calling test, which goes on.
 */
#include "tests/e2e/cli_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "cli/cli.h"

namespace e2e {

namespace fs = std::filesystem;

std::string ModulePath() { return E2E_MODULE_PATH; }
std::string SamplesDir() { return E2E_SAMPLES_DIR; }

RunResult RunCli(const std::vector<std::string>& args, bool quiet) {
  // --module is already given here, so a test that needs another module path calls RunMinihost
  // itself: giving --module twice is a usage error.
  std::vector<std::string> all = {"--module", ModulePath()};
  if (quiet) all.push_back("--quiet");
  all.insert(all.end(), args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.exitCode = RunMinihost(all, out, err, "minihost");
  result.out = out.str();
  result.err = err.str();
  return result;
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened reads as empty bytes, and no failure is recorded here.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

// The order of the names is whatever the directory iterator yields, so sort before comparing
// lists. A path that is not a readable folder throws.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  return names;
}

namespace {

void Put32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

void PutLe(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The caller must make sure that at + 3 is inside b. The bytes are widened to unsigned first
// because shifting an int left by 24 could reach its sign bit.
uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

Bytes AuFileWithAnnotation(int32_t encoding, int32_t rate, int32_t channels, const Bytes& data, uint32_t sizeWord,
                           const std::string& annotation) {
  Bytes note(annotation.begin(), annotation.end());
  // At least one zero always follows the text: 7 characters become 8 bytes, but 8 become 12. An
  // empty annotation adds nothing, which leaves the data offset at 24.
  if (!note.empty()) note.resize((note.size() / 4 + 1) * 4, 0);
  Bytes file;
  Put32(file, 0x2E736E64);
  Put32(file, static_cast<uint32_t>(24 + note.size()));
  Put32(file, sizeWord);
  Put32(file, static_cast<uint32_t>(encoding));
  Put32(file, static_cast<uint32_t>(rate));
  Put32(file, static_cast<uint32_t>(channels));
  file.insert(file.end(), note.begin(), note.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

}  // namespace

Bytes AuFile(int32_t encoding, int32_t rate, int32_t channels, const Bytes& data, const std::string& annotation) {
  return AuFileWithAnnotation(encoding, rate, channels, data, static_cast<uint32_t>(data.size()), annotation);
}

Bytes AuFileWithSizeWord(int32_t encoding, int32_t rate, int32_t channels, const Bytes& data, uint32_t sizeWord) {
  return AuFileWithAnnotation(encoding, rate, channels, data, sizeWord, "");
}

Bytes WavFile(int32_t rate, int32_t channels, int32_t bits, const Bytes& data) {
  const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
  Bytes file = {'R', 'I', 'F', 'F'};
  // The RIFF size counts all that follows it: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of the
  // data chunk's header, then the data and its pad byte.
  PutLe(file, static_cast<uint32_t>(36 + data.size() + data.size() % 2), 4);
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, 16, 4);
  PutLe(file, 1, 2);
  PutLe(file, static_cast<uint32_t>(channels), 2);
  PutLe(file, static_cast<uint32_t>(rate), 4);
  PutLe(file, static_cast<uint32_t>(rate) * align, 4);
  PutLe(file, align, 2);
  PutLe(file, static_cast<uint32_t>(bits), 2);
  for (char c : std::string("data")) file.push_back(static_cast<uint8_t>(c));
  PutLe(file, static_cast<uint32_t>(data.size()), 4);
  file.insert(file.end(), data.begin(), data.end());
  // RIFF chunks start on even offsets. The pad byte counts in the RIFF size but not in the data
  // chunk's own size.
  if (data.size() % 2) file.push_back(0);
  return file;
}

AuHeader ParseAuHeader(const Bytes& file) {
  AuHeader h{};
  if (file.size() < 24) {
    ADD_FAILURE() << "an AU file of " << file.size() << " bytes has no header";
    return h;
  }
  h.magic = Get32(file, 0);
  h.offset = Get32(file, 4);
  h.size = Get32(file, 8);
  h.encoding = Get32(file, 12);
  h.rate = Get32(file, 16);
  h.channels = Get32(file, 20);
  return h;
}

Bytes AuData(const Bytes& file) {
  // A file too short for a header has already failed the test in ParseAuHeader; the zeroed header
  // then has offset 0, so the whole file comes back.
  const AuHeader h = ParseAuHeader(file);
  if (h.offset > file.size()) return {};
  return Bytes(file.begin() + h.offset, file.end());
}

Bytes Le16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) PutLe(b, static_cast<uint16_t>(s), 2);
  return b;
}

Bytes Be16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) {
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    b.push_back(static_cast<uint8_t>(s));
  }
  return b;
}

std::vector<int16_t> FromLe16(const Bytes& bytes) {
  std::vector<int16_t> s;
  // Testing i + 1 against the size drops an odd last byte and copes with empty input, where size()
  // - 1 would wrap round.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) s.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return s;
}

std::vector<int16_t> FromBe16(const Bytes& bytes) {
  std::vector<int16_t> s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) s.push_back(static_cast<int16_t>((bytes[i] << 8) | bytes[i + 1]));
  return s;
}

// Reconstruction values: 4 x ((2m + 33) x 2^e - 33), of the complemented code.
int16_t UlawDecode(uint8_t code) {
  // The cast cuts the int that ~ yields back to 8 bits. Code 0xFF gives u = 0 and so 0; code 0x80
  // gives e = 7, m = 15 and 4 x ((63 << 7) - 33) = 32124.
  const int u = static_cast<uint8_t>(~code);
  const int e = (u >> 4) & 7;
  const int m = u & 0x0F;
  const int magnitude = 4 * (((2 * m + 33) << e) - 33);
  return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

uint8_t UlawEncode(int16_t sample) {
  const int sign = sample < 0 ? 0x80 : 0;
  int magnitude = sample < 0 ? -int{sample} : sample;
  // The cap keeps the magnitude at 32767 once 132 is added, so segment 7 is enough. Sample 1000
  // becomes 1132, e = 3, m = 1 and code 0xCE, which decodes to 988.
  if (magnitude > 32635) magnitude = 32635;
  magnitude += 132;
  int e = 0;
  while (e < 7 && magnitude > (256 << e) - 1) ++e;
  const int m = (magnitude >> (e + 3)) & 0x0F;
  const uint8_t code = static_cast<uint8_t>(~(sign | (e << 4) | m));
  return code == 0 ? 0x02 : code;
}

int16_t AlawDecode(uint8_t code) {
  const int a = code ^ 0x55;
  int t = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    t = (t + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

uint8_t AlawEncode(int16_t sample) {
  // An int holds the magnitude of -32768. Sample 1000 gives 125, segment 2, mantissa 15 and code
  // 0xFA, which decodes to 1008.
  int value = (sample < 0 ? -int{sample} : int{sample}) >> 3;
  const int mask = sample < 0 ? 0x55 : 0xD5;
  static const int kSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int segment = 0;
  while (segment < 8 && value > kSegmentEnds[segment]) ++segment;
  // Only -32768 gets here, as 32768 >> 3 = 4096 is past the last segment end; it takes the largest
  // negative code, 0x2A.
  if (segment == 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int mantissa = segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
  return static_cast<uint8_t>(((segment << 4) | mantissa) ^ mask);
}

std::vector<int16_t> TestSignal16(size_t count) {
  // These 17 values come first, so a smaller count cuts them short. The rest steps by 31153 modulo
  // 65536, an odd step that repeats no value within 65536 samples.
  std::vector<int16_t> s = {-32768, 32767, 0, 1, -1, 2, -2, 3, -3, 4, -4, 100, -100, 32635, 32636, -32635, -32636};
  for (size_t i = 0; s.size() < count; ++i)
    s.push_back(static_cast<int16_t>(static_cast<int32_t>((i * 2654435761u) % 65536) - 32768));
  s.resize(count);
  return s;
}

Bytes AllBytes(int repeats) {
  Bytes b;
  for (int r = 0; r < repeats; ++r)
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
  return b;
}

void CliTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names, which would otherwise nest folders.
  for (char& c : name)
    if (c == '/') c = '_';
  dir_ = std::string(E2E_SCRATCH_DIR) + "/" + name;
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

std::string CliTest::Make(const std::string& name, const Bytes& bytes) const {
  const std::string path = Path(name);
  WriteFile(path, bytes);
  return path;
}

RunResult CliTest::Run(const std::vector<std::string>& args) const {
  RunResult result = RunCli(args);
  if (result.err.find("DllCanUnloadNow") != std::string::npos)
    ADD_FAILURE() << "BUG: the module kept objects alive after the run: " << result.err;
  return result;
}

RunResult CliTest::Succeed(const std::vector<std::string>& args) const {
  RunResult result = Run(args);
  std::string command;
  for (const std::string& a : args) command += " " + a;
  EXPECT_EQ(result.exitCode, 0) << "minihost" << command << "\n" << result.err;
  EXPECT_EQ(result.err, "");
  return result;
}

void ExpectOneLineFailure(const RunResult& result, const std::string& file) {
  EXPECT_EQ(result.exitCode, 1);
  // This must stop the function: on an empty err, size() - 1 below would wrap round. The first
  // newline being the last character then proves there is exactly one line.
  ASSERT_FALSE(result.err.empty());
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "more than one line: " << result.err;
  const std::string prefix = "minihost: " + file + ": ";
  EXPECT_EQ(result.err.compare(0, prefix.size(), prefix), 0) << result.err;
  // The reason at the end: a result code, or the system's own words for a system failure.
  EXPECT_TRUE(std::regex_search(result.err, std::regex(R"( \(((Err|E_)\w+ 0x8004[0-9A-F]{4}|[A-Z][^()]*)\)\n$)")))
      << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace e2e
