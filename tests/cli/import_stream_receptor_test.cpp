// The stream receptor's read loop over a stream the module hands it: it asks for no
// more than the sound still to come, takes a stream that delivers in small pieces or
// runs on past the sound, and ends with the reason on a stream that fails, claims more
// than it was asked for, or stops delivering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/base/command_error.h"
#include "cli/base/progress.h"
#include "cli/files/output_file.h"
#include "cli/import/import_stream_receptor.h"
#include "cli/import/sound_sink.h"
#include "frame/host_ref.h"
#include "minihost/minihost.h"
#include "tests/cli/scratch_folder.h"
#include "tests/support/byte_stream_double.h"

namespace cli_test {
namespace {

constexpr int32_t kSoundBytes = 100000;  // more than one read of the receptor's block

struct StreamCase {
  const char* name;
  size_t streamBytes;  // what the stream holds; beyond kSoundBytes is not sound
  std::deque<ByteStreamDouble::Step> script;
  uint32_t overReport;
  QelResult answer;   // SetSoundStream's
  const char* error;  // the failure kept for the command, or what Finish says; empty: none
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::deque<ByteStreamDouble::Step> Repeated(ByteStreamDouble::Step step, size_t times) {
  return std::deque<ByteStreamDouble::Step>(times, step);
}

class StreamReceptorReads : public ScratchTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamReceptorReads, TakesTheSoundOrSaysWhy) {
  const StreamCase& c = GetParam();
  minihost::Host host;
  Bytes bytes(c.streamBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ByteStreamDouble stream(bytes);
  stream.readScript = c.script;
  stream.overReport = c.overReport;
  std::string error;
  {
    OutputFile out(Path("out.raw"));
    out.OpenForWriting();
    Progress progress("importing", false);
    SoundSink sink("in.au", out, ImportMode::kData, false, 0, progress);
    HostRef<IQelReceptorSoundStream> receptor(new ImportStreamReceptor(host.Context(), sink));
    SoundFormat format{};
    format.iDataSize = kSoundBytes;
    format.iFrameRate = 8000;
    format.iBitsPerSample = 8;
    format.iNumChannels = 1;
    ASSERT_EQ(receptor->SetSoundFormat(&format), kOk);
    EXPECT_EQ(receptor->SetSoundStream(&stream), c.answer);
    try {
      sink.RethrowFailure();
      sink.Finish();
      out.Commit();
    } catch (const CommandError& e) {
      EXPECT_EQ(e.file(), "in.au");
      error = e.what();
    }
  }
  EXPECT_EQ(error, c.error);
  for (uint32_t asked : stream.readRequests) EXPECT_LE(asked, static_cast<uint32_t>(kSoundBytes));
  if (error.empty()) {
    EXPECT_EQ(ReadFile(Path("out.raw")), Bytes(bytes.begin(), bytes.begin() + kSoundBytes));
  }
  EXPECT_TRUE(stream.Balanced()) << "the stream's references: " << stream.refs;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamReceptorReads,
    ::testing::ValuesIn(std::vector<StreamCase>{
        {"Whole", kSoundBytes, {}, 0, kOk, ""},
        // A stream that runs on past the sound (the file goes on): only the sound is asked for.
        {"RunsOnPastTheSound", kSoundBytes + 5000, {}, 0, kOk, ""},
        {"InSmallPieces", kSoundBytes, Repeated(ByteStreamDouble::Accept(999), 200), 0, kOk, ""},
        {"WithEmptyReadsBetween",
         kSoundBytes,
         {ByteStreamDouble::Accept(0), ByteStreamDouble::Accept(0), ByteStreamDouble::Accept(10)},
         0,
         kOk,
         ""},
        {"EndsEarly", kSoundBytes - 1, {}, 0, kOk, "the sound ended after 99999 of the 100000 bytes its format gives"},
        {"FailsToRead",
         kSoundBytes,
         {ByteStreamDouble::Accept(10), ByteStreamDouble::Fail(minihost::ErrFileIo)},
         0,
         minihost::ErrFileIo,
         "reading the sound failed"},
        {"ClaimsMoreThanAsked", kSoundBytes, {}, 1, ErrBadParameter, "the sound stream delivered more than was asked"},
        {"StopsDelivering", kSoundBytes, Repeated(ByteStreamDouble::Accept(0), 1100), 0, ErrNoOutput,
         "the sound stream stopped delivering"},
    }),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli_test
