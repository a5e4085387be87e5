// The sound sink between a receptor and the output: it takes no byte beyond the size
// the format announced and ends only when all of it came; it turns linear sound as an
// AU file stores it into the host's layout however the bytes are split into calls;
// it writes whole frames to a WAV file and keeps the first failure of a call from the
// module for the command to throw.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "cli/base/command_error.h"
#include "cli/base/progress.h"
#include "cli/files/output_file.h"
#include "cli/import/sound_sink.h"
#include "minihost/minihost.h"
#include "tests/cli/scratch_folder.h"

namespace cli_test {
namespace {

using minihost::SampleLayout;

constexpr char kInput[] = "in.au";

struct SinkSetup {
  int32_t bits = 8;
  int32_t channels = 1;
  int32_t dataSize = 0;  // the announced size; -1: none (the data runs to the file's end)
  ImportMode mode = ImportMode::kDecoded;
  SampleLayout layout = SampleLayout::kHost;
  bool wav = false;
  uint64_t unknownSizeBytes = 0;
  int64_t limit = -1;  // LimitTo's size, where the input was cut short
};

SoundFormat FormatOf(const SinkSetup& s) {
  SoundFormat f{};
  f.iDataSize = s.dataSize;
  f.iFrameRate = 8000;
  f.iBitsPerSample = s.bits;
  f.iNumChannels = s.channels;
  return f;
}

// Bytes 1, 2, 3... as the reader delivers them.
Bytes Counting(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

class SoundSinkTest : public ScratchTest {
 protected:
  // Begins the sink, hands it data in calls of the sizes given, finishes it and commits
  // the output into *output. The message of the CommandError thrown, or empty.
  std::string Drive(const SinkSetup& s, const Bytes& data, const std::vector<size_t>& takes, Bytes* output = nullptr) {
    const std::string path = Path(s.wav ? "out.wav" : "out.raw");
    try {
      OutputFile out(path);
      out.OpenForWriting();
      Progress progress("importing", false);
      SoundSink sink(kInput, out, s.mode, s.wav, s.unknownSizeBytes, progress);
      if (s.limit >= 0) sink.LimitTo(static_cast<uint64_t>(s.limit));
      sink.Begin(FormatOf(s));
      sink.SetLayout(s.layout);
      size_t at = 0;
      for (size_t size : takes) {
        Bytes piece(data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(at + size));
        sink.Take(piece.data(), static_cast<uint32_t>(piece.size()));
        at += size;
      }
      sink.Finish();
      out.Commit();
    } catch (const CommandError& e) {
      return e.what();
    }
    if (output != nullptr) *output = ReadFile(path);
    return "";
  }
};

// ---- What is taken against what was announced ---------------------------------------------

struct CountCase {
  const char* name;
  int32_t announced;
  uint64_t unknownSizeBytes;
  std::vector<size_t> takes;
  const char* error;  // empty: all is taken and written
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SoundSinkCounts : public SoundSinkTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SoundSinkCounts, TakesExactlyTheAnnouncedSize) {
  const CountCase& c = GetParam();
  size_t total = 0;
  for (size_t size : c.takes) total += size;
  SinkSetup s;
  s.dataSize = c.announced;
  s.unknownSizeBytes = c.unknownSizeBytes;
  const Bytes data = Counting(total);
  Bytes output;
  EXPECT_EQ(Drive(s, data, c.takes, &output), c.error);
  if (std::string(c.error).empty()) {
    EXPECT_EQ(output, data);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OverAndUnder, SoundSinkCounts,
    ::testing::ValuesIn(std::vector<CountCase>{
        {"AllAtOnce", 4, 0, {4}, ""},
        {"InPieces", 4, 0, {1, 3}, ""},
        {"WithAnEmptyCall", 4, 0, {0, 2, 0, 2}, ""},
        {"NothingAnnouncedNothingCame", 0, 0, {}, ""},
        {"OneByteTooManyAtOnce", 4, 0, {5}, "more sound arrived than the 4 bytes its format gives"},
        {"OneByteTooManyAfterAll", 4, 0, {4, 1}, "more sound arrived than the 4 bytes its format gives"},
        {"TooManyAcrossCalls", 4, 0, {3, 2}, "more sound arrived than the 4 bytes its format gives"},
        {"AnyByteOfNothing", 0, 0, {1}, "more sound arrived than the 0 bytes its format gives"},
        {"OneByteShort", 4, 0, {3}, "the sound ended after 3 of the 4 bytes its format gives"},
        {"NothingCame", 4, 0, {}, "the sound ended after 0 of the 4 bytes its format gives"},
        // No size announced: the sound must come to what the file holds after its header.
        {"UnknownSizeWhole", -1, 6, {2, 4}, ""},
        {"UnknownSizeOneTooMany", -1, 6, {7}, "more sound arrived than the 6 bytes its format gives"},
        {"UnknownSizeShort", -1, 6, {5}, "the sound ended after 5 of the 6 bytes its format gives"},
    }),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(SoundSinkTest, RefusesSoundOutOfTurn) {
  OutputFile out(Path("turns.raw"));
  out.OpenForWriting();
  Progress progress("importing", false);
  SinkSetup s;
  s.dataSize = 2;
  {
    SoundSink sink(kInput, out, ImportMode::kDecoded, false, 0, progress);
    uint8_t byte = 0;
    EXPECT_THROW(sink.Take(&byte, 1), CommandError) << "sound before its format";
    EXPECT_THROW(sink.Finish(), CommandError) << "an end before any format";
  }
  SoundSink sink(kInput, out, ImportMode::kDecoded, false, 0, progress);
  sink.Begin(FormatOf(s));
  try {
    sink.Begin(FormatOf(s));
    ADD_FAILURE() << "a second format was taken";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.file(), kInput);
    EXPECT_STREQ(e.what(), "the reader announced a second sound format");
  }
}

// ---- The host's layout, however the bytes are split ------------------------------------------

struct LayoutCase {
  const char* name;
  int32_t bits;
  ImportMode mode;
  SampleLayout layout;
  int64_t limit;
  Bytes in;
  Bytes out;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::vector<size_t>> SplitsOf(size_t size) {
  std::vector<std::vector<size_t>> splits = {{size}, std::vector<size_t>(size, 1)};
  for (size_t first = 1; first < size; ++first) splits.push_back({first, size - first});
  if (size >= 3) splits.push_back({1, size - 2, 1});
  return splits;
}

class SoundSinkLayout : public SoundSinkTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SoundSinkLayout, GivesTheSameBytesForEverySplit) {
  const LayoutCase& c = GetParam();
  SinkSetup s;
  s.bits = c.bits;
  s.dataSize = static_cast<int32_t>(c.in.size());
  s.mode = c.mode;
  s.layout = c.layout;
  s.limit = c.limit;
  for (const std::vector<size_t>& split : SplitsOf(c.in.size())) {
    std::string shown;
    for (size_t size : split) shown += std::to_string(size) + " ";
    SCOPED_TRACE("calls of " + shown);
    Bytes output;
    ASSERT_EQ(Drive(s, c.in, split, &output), "");
    EXPECT_EQ(output, c.out);
  }
}

const Bytes kBigEndian16 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const Bytes kLittleEndian16 = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
const Bytes kSigned8 = {0x00, 0x7F, 0x80, 0xFF, 0x01};
const Bytes kUnsigned8 = {0x80, 0xFF, 0x00, 0x7F, 0x81};

INSTANTIATE_TEST_SUITE_P(
    StoredAndHost, SoundSinkLayout,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        {"Stored16ToHost", 16, ImportMode::kDecoded, SampleLayout::kStored, -1, kBigEndian16, kLittleEndian16},
        {"Stored8ToHost", 8, ImportMode::kDecoded, SampleLayout::kStored, -1, kSigned8, kUnsigned8},
        {"Host16AsItCame", 16, ImportMode::kDecoded, SampleLayout::kHost, -1, kBigEndian16, kBigEndian16},
        {"StoredDataAsStored", 16, ImportMode::kData, SampleLayout::kStored, -1, kBigEndian16, kBigEndian16},
        {"StoredFileAsStored", 8, ImportMode::kFile, SampleLayout::kStored, -1, kSigned8, kSigned8},
        // Raw output keeps a last part of a sample, as it came...
        {"Stored16PartSampleKept",
         16,
         ImportMode::kDecoded,
         SampleLayout::kStored,
         -1,
         {0x12, 0x34, 0x56},
         {0x34, 0x12, 0x56}},
        // ...but of a file cut short only its whole samples.
        {"Stored16CutShortWholeSamples",
         16,
         ImportMode::kDecoded,
         SampleLayout::kStored,
         5,
         {0x12, 0x34, 0x56, 0x78, 0x9A},
         {0x34, 0x12, 0x78, 0x56}},
    }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(SoundSinkTest, CutShortTakesNoMoreThanTheFileHolds) {
  SinkSetup s;
  s.dataSize = 10;
  s.limit = 6;
  EXPECT_EQ(Drive(s, Counting(6), {6}), "");
  EXPECT_EQ(Drive(s, Counting(7), {7}), "more sound arrived than the 6 bytes its format gives");
  EXPECT_EQ(Drive(s, Counting(5), {5}), "the sound ended after 5 of the 6 bytes its format gives");
  s.limit = 20;  // a limit beyond the announced size changes nothing
  EXPECT_EQ(Drive(s, Counting(11), {11}), "more sound arrived than the 10 bytes its format gives");
}

// ---- WAV output --------------------------------------------------------------------------

TEST_F(SoundSinkTest, WavFileHoldsWholeFramesInTheHostsLayout) {
  // 16-bit stereo as stored, 10 bytes: two whole frames and half of one.
  SinkSetup s;
  s.bits = 16;
  s.channels = 2;
  s.dataSize = 10;
  s.layout = SampleLayout::kStored;
  s.wav = true;
  s.limit = 10;
  const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
  const Bytes frames = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
  for (const std::vector<size_t>& split : SplitsOf(in.size())) {
    Bytes output;
    ASSERT_EQ(Drive(s, in, split, &output), "");
    ASSERT_EQ(output.size(), 44u + frames.size());
    EXPECT_EQ(Le32At(output, 40), frames.size());
    EXPECT_EQ(Bytes(output.begin() + 44, output.end()), frames);
  }
}

TEST_F(SoundSinkTest, WavFileOfAWidthItCannotHoldIsRefused) {
  SinkSetup s;
  s.bits = 12;
  s.dataSize = 3;
  s.wav = true;
  EXPECT_EQ(Drive(s, Counting(3), {3}), "a WAV file of 12-bit samples is not written");
}

// ---- Failures inside the module's calls ----------------------------------------------------

TEST_F(SoundSinkTest, KeepsTheFirstFailureNamingTheInput) {
  OutputFile out(Path("failures.raw"));
  Progress progress("importing", false);
  SoundSink sink(kInput, out, ImportMode::kDecoded, false, 0, progress);
  EXPECT_NO_THROW(sink.RethrowFailure()) << "nothing failed yet";
  // A failure that names no file is about the input; its code goes back to the module.
  EXPECT_EQ(sink.Fail(std::make_exception_ptr(CommandError("", "the first", minihost::ErrFileIo))),
            minihost::ErrFileIo);
  EXPECT_EQ(sink.Fail(std::make_exception_ptr(std::bad_alloc())), ErrOutOfMemory);
  EXPECT_EQ(sink.Fail(std::make_exception_ptr(CommandError("other", "no failure code", kOk))), ErrBadParameter);
  EXPECT_EQ(sink.Fail(std::make_exception_ptr(std::runtime_error("anything else"))), ErrBadParameter);
  try {
    sink.RethrowFailure();
    ADD_FAILURE() << "the failure was not kept";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.file(), kInput);
    EXPECT_STREQ(e.what(), "the first");
    EXPECT_EQ(e.code(), minihost::ErrFileIo);
  }
  // One that names its file keeps it.
  SoundSink named(kInput, out, ImportMode::kDecoded, false, 0, progress);
  named.Fail(std::make_exception_ptr(CommandError("out.raw", "cannot be written", minihost::ErrFileIo)));
  try {
    named.RethrowFailure();
    ADD_FAILURE() << "the failure was not kept";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.file(), "out.raw");
  }
}

}  // namespace
}  // namespace cli_test
