// What the end-to-end and interop tests share: the command line run in this process
// against the real module, a scratch folder per test, AU and WAV files made in memory,
// and G.711 coders written out here from the standard, independent of the ones under
// test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

using Bytes = std::vector<uint8_t>;

// Where the build put the module, the samples, and this test's scratch space.
std::string ModulePath();
std::string SamplesDir();

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `minihost --module MODULE --quiet args...`, run in this process; without --quiet
// where quiet is false, so that warnings reach err.
RunResult RunCli(const std::vector<std::string>& args, bool quiet = true);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);
// Names of the entries of a folder, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& path);

// An AU file: header (data size word given, or the data's size), annotation padded
// with zeros to a multiple of 4, data.
Bytes AuFile(int32_t encoding, int32_t rate, int32_t channels, const Bytes& data, const std::string& annotation = "");
Bytes AuFileWithSizeWord(int32_t encoding, int32_t rate, int32_t channels, const Bytes& data, uint32_t sizeWord);
// A 44-byte-header PCM WAV file of 8-bit (unsigned) or 16-bit (little-endian) samples.
Bytes WavFile(int32_t rate, int32_t channels, int32_t bits, const Bytes& data);

struct AuHeader {
  uint32_t magic, offset, size, encoding, rate, channels;
};
AuHeader ParseAuHeader(const Bytes& file);
Bytes AuData(const Bytes& file);  // the bytes after the header's data offset

Bytes Le16(const std::vector<int16_t>& samples);
Bytes Be16(const std::vector<int16_t>& samples);
std::vector<int16_t> FromLe16(const Bytes& bytes);
std::vector<int16_t> FromBe16(const Bytes& bytes);

// G.711 as the standard gives it, at 16-bit scale.
int16_t UlawDecode(uint8_t code);
int16_t AlawDecode(uint8_t code);
// The standard mu-law encoder, except that it never writes the all-zero code (it
// writes 0x02 instead), as the plug-in's encoder does.
uint8_t UlawEncode(int16_t sample);
// The standard A-law encoder applied to the sample's exact magnitude, so that a
// negative sample codes as its positive mirror image with the sign bit clear (the
// rule the mu-law encoder follows too; the one's-complement variant differs from it
// only on decision boundaries).
uint8_t AlawEncode(int16_t sample);

// Every 16-bit value class a coder cares about: both ends, zero, small values and a ramp.
std::vector<int16_t> TestSignal16(size_t count);
// Every byte value, `repeats` times over.
Bytes AllBytes(int repeats);

// A fixture with a scratch folder of the test's own, emptied at the start.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // A path in the scratch folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes a file into the scratch folder and returns its path.
  std::string Make(const std::string& name, const Bytes& bytes) const;
  // Runs the command line and fails the test loudly if the module kept objects alive.
  RunResult Run(const std::vector<std::string>& args) const;
  // A run that must succeed, with the reason shown if it does not.
  RunResult Succeed(const std::vector<std::string>& args) const;

  std::string dir_;
};

// A failed run's one line on stderr: "minihost: FILE: what (ErrName 0x8004....)", or
// "(No such file or directory)", the system's reason, for a system failure.
void ExpectOneLineFailure(const RunResult& result, const std::string& file);

}  // namespace e2e
