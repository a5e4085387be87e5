// The host's libsndfile reader and its stream: whatever the sizes of the reads, the
// bytes are the file's samples in the host's layout, in order, once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#if MINIHOST_HAVE_SNDFILE

#include "frame/host_ref.h"
#include "minihost/minihost.h"
#include "minihost/sndfile/sndfile_reader.h"
#include "minihost/sndfile/sndfile_sound_stream.h"
#include "tests/e2e/cli_fixture.h"

namespace e2e {
namespace {

using minihost::SndfileReader;
using minihost::SndfileSoundStream;

// Adds a host of its own to the command-line fixture, so that these tests drive the reader and
// stream classes directly, without running the program. Make and Path still supply the input
// files.
class SndfileReaderTest : public CliTest {
 protected:
  // A failed open is recorded but does not stop the test: ASSERT_EQ cannot be used in a function
  // that returns a value, so the null pointer is passed on. Callers therefore assert the returned
  // reference before they read from it.
  HostRef<SndfileSoundStream> Open(const std::string& path) {
    SndfileSoundStream* s = nullptr;
    std::string error;
    EXPECT_EQ(SndfileSoundStream::OpenFile(host_.Context(), path, &s, &error), kOk) << error;
    return HostRef<SndfileSoundStream>(s);
  }

  // Every byte of the stream, read count bytes at a time.
  static Bytes ReadAll(IQelByteStream* s, uint32_t count) {
    Bytes all;
    Bytes block(count);
    // The stream tells its end by ErrEndOfData, not by a short or empty read, so a short read just
    // goes round again. A read that fails otherwise, or succeeds with no bytes, is reported and
    // also leaves the loop, which might never finish if it went on.
    for (;;) {
      uint32_t got = 0;
      const QelResult r = s->Read(block.data(), count, &got);
      if (r == ErrEndOfData) return all;
      EXPECT_EQ(r, kOk);
      EXPECT_GT(got, 0u);
      if (r != kOk || got == 0) return all;
      // Only the first got bytes of block are new; the rest is left from an earlier read or still
      // zero.
      all.insert(all.end(), block.begin(), block.begin() + got);
    }
  }

  // As a member of the fixture, the host outlives the streams and readers that a test body holds
  // in local references.
  minihost::Host host_;
};

TEST_F(SndfileReaderTest, ReadsOfAnySizeGiveTheSamplesOnce) {
  // Three 16-bit channels make frames of 6 bytes, and 5003 frames make 30018 bytes. Reads of 1, 2,
  // 3 and 7 bytes split samples or frames, 4096 leaves a last read of 1346 bytes, and the two
  // largest sizes ask for more than the whole sound at once.
  const std::vector<int16_t> samples = TestSignal16(3 * 5003);
  const std::string path = Make("in.wav", WavFile(8000, 3, 16, Le16(samples)));
  for (uint32_t count : {1u, 2u, 3u, 7u, 4096u, 65535u, 1u << 20}) {
    HostRef<SndfileSoundStream> s = Open(path);
    ASSERT_TRUE(s);
    int32_t end = 0;
    // The end is counted in bytes of sample data: 30018 here, without the file's header.
    ASSERT_EQ(s->GetEnd(&end), kOk);
    EXPECT_EQ(end, static_cast<int32_t>(2 * samples.size()));
    EXPECT_EQ(ReadAll(s.get(), count), Le16(samples)) << "reads of " << count;
  }
}

// A file that shrinks after it was opened: what it still holds comes, then the read
// fails as a source that ended early (which the export names as the input cut short),
// not as a write or an I/O error.
TEST_F(SndfileReaderTest, AFileCutShortWhileReadFailsAsEndedEarly) {
  const std::vector<int16_t> samples = TestSignal16(2 * 4000);
  const std::string path = Make("in.wav", WavFile(8000, 2, 16, Le16(samples)));
  HostRef<SndfileSoundStream> s = Open(path);
  ASSERT_TRUE(s);
  // 44 bytes of WAV header and 4 bytes for each stereo 16-bit frame: the file keeps 4044 bytes,
  // while its header still promises the 16000 data bytes the stream was opened with.
  std::filesystem::resize_file(path, 44 + 4 * 1000);  // 1000 frames left
  Bytes block(4 * 4000);
  uint32_t got = 0;
  QelResult r = kOk;
  Bytes all;
  // The 4000 bytes left are fewer than one read asks for, so the stream has to hand them over
  // before it reports the failure. If a read succeeded with nothing, the loop would end with r
  // still kOk and the check below would fail.
  while ((r = s->Read(block.data(), 4096, &got)) == kOk && got > 0)
    all.insert(all.end(), block.begin(), block.begin() + got);
  EXPECT_EQ(r, minihost::ErrSourceEndedEarly);
  const Bytes whole = Le16(samples);
  EXPECT_EQ(all, Bytes(whole.begin(), whole.begin() + 4 * 1000));
  EXPECT_EQ(s->Read(block.data(), 4, &got), minihost::ErrSourceEndedEarly) << "every later read fails so too";
}

// WAV stores 8-bit samples unsigned, so the expected bytes are the file's own data, not shifted by
// 128 as signed samples would be.
TEST_F(SndfileReaderTest, EightBitFilesComeUnsigned) {
  const Bytes unsigned8 = AllBytes(5);
  HostRef<SndfileSoundStream> s = Open(Make("in.wav", WavFile(11025, 1, 8, unsigned8)));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->info().bitsPerSample, 8);
  EXPECT_EQ(ReadAll(s.get(), 333), unsigned8);
}

TEST_F(SndfileReaderTest, SetPositionLandsOnAnyByte) {
  const std::vector<int16_t> samples = TestSignal16(2 * 1000);
  const Bytes bytes = Le16(samples);
  HostRef<SndfileSoundStream> s = Open(Make("in.wav", WavFile(8000, 2, 16, bytes)));
  ASSERT_TRUE(s);
  // A frame is 4 bytes here, so 1, 3, 5 and 1999 fall inside a sample and 2 falls between the
  // channels of a frame. 4000 is the end itself, which is allowed and leaves nothing to read. From
  // the second round on, the stream has been read to its end, so SetPosition also has to make it
  // readable again.
  for (int32_t pos : {0, 1, 2, 3, 5, 1999, 4000}) {
    ASSERT_EQ(s->SetPosition(pos), kOk) << pos;
    int32_t at = -1;
    ASSERT_EQ(s->GetPosition(&at), kOk);
    EXPECT_EQ(at, pos);
    EXPECT_EQ(ReadAll(s.get(), 100), Bytes(bytes.begin() + pos, bytes.end())) << "from " << pos;
  }
  // One byte past the end is refused, as is a negative position.
  EXPECT_EQ(s->SetPosition(4001), ErrBadParameter);
  EXPECT_EQ(s->SetPosition(-1), ErrBadParameter);
}

// The names end in .au and .wav but the contents are no sound, so the extension alone does not get
// a file accepted. A file that is absent gives a different result from one that is not understood.
TEST_F(SndfileReaderTest, FilesWithoutAHeaderAreRefused) {
  SndfileSoundStream* s = nullptr;
  std::string error;
  EXPECT_EQ(SndfileSoundStream::OpenFile(host_.Context(), Make("noise.au", Bytes(1000, 0x55)), &s, &error),
            ErrFormatNotSupported);
  EXPECT_EQ(SndfileSoundStream::OpenFile(host_.Context(), Make("text.wav", Bytes(100, 'x')), &s, &error),
            ErrFormatNotSupported);
  EXPECT_EQ(SndfileSoundStream::OpenFile(host_.Context(), Path("absent.wav"), &s, &error), minihost::ErrFileNotFound);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  // The three calls share s, so this shows that none of them left a stream in it.
  EXPECT_EQ(s, nullptr);
}

TEST_F(SndfileReaderTest, FilesInMemoryReadAsOnDisk) {
  const std::vector<int16_t> samples = TestSignal16(2 * 900);
  const Bytes file = WavFile(44100, 2, 16, Le16(samples));
  SndfileSoundStream* opened = nullptr;
  std::string error;
  ASSERT_EQ(SndfileSoundStream::OpenMemory(host_.Context(), std::make_shared<const Bytes>(file), &opened, &error), kOk)
      << error;
  HostRef<SndfileSoundStream> s(opened);
  EXPECT_EQ(s->info().frames, 900);
  EXPECT_EQ(s->info().frameRate, 44100);
  const Bytes data = Le16(samples);
  EXPECT_EQ(ReadAll(s.get(), 1000), data);
  // Byte 7 is the high byte of the second frame's right sample. Reads of 3 bytes from there stay
  // out of step with the 4-byte frames.
  ASSERT_EQ(s->SetPosition(7), kOk);
  EXPECT_EQ(ReadAll(s.get(), 3), Bytes(data.begin() + 7, data.end()));

  EXPECT_EQ(
      SndfileSoundStream::OpenMemory(host_.Context(), std::make_shared<const Bytes>(Bytes(100, 'x')), &opened, &error),
      ErrFormatNotSupported);
  EXPECT_EQ(SndfileSoundStream::OpenMemory(
                host_.Context(), std::make_shared<const Bytes>(file.begin(), file.begin() + 20), &opened, &error),
            ErrFormatNotSupported);  // cut inside its header
  // opened held the first stream's pointer until the refused calls, so null here shows that a
  // failed OpenMemory clears its output instead of leaving it alone. The first stream itself is
  // still held by s.
  EXPECT_EQ(opened, nullptr);
}

// A receptor that keeps what the reader gives it, as the module's AU receptor does.
class KeepingReceptor final : public minihost::HostObject<KeepingReceptor, IQelReceptorSoundStream> {
 public:
  explicit KeepingReceptor(minihost::HostContext& c) : HostObject(c) {}
  // Covers a test that stops early with a stream still held; a test that releases the stream
  // itself has to clear the field too.
  ~KeepingReceptor() {
    if (stream) stream->Release();
  }
  QelResult QEL_CALL SetClient(IQelUnknown*) override { return kOk; }
  QelResult QEL_CALL Notify(int32_t) override { return kOk; }
  // Accepts whatever is offered and writes none of the outputs. It reads types[0] without looking
  // at typeCount, so the reader has to offer at least one type.
  QelResult QEL_CALL NegotiateFormat(int32_t, int32_t*, int32_t, int32_t, int32_t*, int32_t typeCount, ClassId* types,
                                     int32_t compressorCount, ClassId*) override {
    offeredTypes = typeCount;
    offeredCompressors = compressorCount;
    firstType = types[0];
    return kOk;
  }
  // The record is copied, so the test can look at it after ReadToReceptor has returned.
  QelResult QEL_CALL SetSoundFormat(const SoundFormat* f) override {
    format = *f;
    return kOk;
  }
  // The added reference keeps the stream alive once the reader drops its own. A stream already
  // held is replaced without being released, so the test releases and clears it between reads.
  QelResult QEL_CALL SetSoundStream(IQelByteStream* s) override {
    stream = s;
    s->AddRef();
    return kOk;
  }
  QelResult QEL_CALL SetExtra(IQelUnknown*) override { return kOk; }
  QelResult QEL_CALL GetReceived(IQelByteStream**, IQelValueDict**, IQelUnknown**) override { return E_NOTIMPL; }

  int32_t offeredTypes = 0;
  int32_t offeredCompressors = 0;
  // Starts as an id that is not null, so the test's check for a null first type passes only if
  // NegotiateFormat was called.
  ClassId firstType = AuClassId;
  SoundFormat format{};
  IQelByteStream* stream = nullptr;
};

TEST_F(SndfileReaderTest, ReaderFillsAStreamReceptorWithAHostLayoutRecord) {
  const std::vector<int16_t> samples = TestSignal16(2 * 700);
  const Bytes file = WavFile(22050, 2, 16, Le16(samples));
  const std::string path = Make("in.wav", file);
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "from memory" : "from the file");
    SndfileReader* created = nullptr;
    std::string error;
    if (inMemory) {
      ASSERT_EQ(SndfileReader::CreateFromMemory(host_.Context(), file, &created, &error), kOk) << error;
    } else {
      int openError = 0;
      std::shared_ptr<minihost::ReadableFile> opened = minihost::ReadableFile::Open(path, &openError);
      ASSERT_NE(opened, nullptr) << std::strerror(openError);
      ASSERT_EQ(SndfileReader::Create(host_.Context(), opened, &created, &error), kOk) << error;
    }
    HostRef<IQelReader> reader(created);
    int32_t kinds = 0;
    ASSERT_EQ(reader->CountReceptorKinds(&kinds), kOk);
    EXPECT_EQ(kinds, 1);
    InterfaceId kind{};
    ASSERT_EQ(reader->GetReceptorKind(0, &kind), kOk);
    EXPECT_EQ(kind, IID_IQelReceptorSoundStream);
    EXPECT_EQ(reader->GetReceptorKind(1, &kind), ErrBadParameter);

    HostRef<KeepingReceptor> receptor(new KeepingReceptor(host_.Context()));
    // The receptor is one the reader can fill, but the id passed with it names another kind, and
    // the read is refused for that id.
    EXPECT_EQ(
        reader->ReadToReceptor(static_cast<IQelReceptorSoundStream*>(receptor.get()), &IID_IQelReceptorSoundBuffer),
        ErrReceptorNotSupported);
    // Read twice: each read hands over a stream of its own from the start.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(reader->ReadToReceptor(static_cast<IQelReceptorSoundStream*>(receptor.get()), &kind), kOk);
      EXPECT_EQ(receptor->offeredCompressors, 1);
      EXPECT_TRUE(IsNullId(receptor->firstType));
      const SoundFormat& f = receptor->format;
      EXPECT_EQ(f.iFrameRate, 22050);
      EXPECT_EQ(f.iNumChannels, 2);
      EXPECT_EQ(f.iBitsPerSample, 16);
      EXPECT_EQ(f.iDataSize, static_cast<int32_t>(2 * samples.size()));
      EXPECT_EQ(f.iTotalFrames, 700);
      EXPECT_TRUE(IsNullId(f.Compressor));
      EXPECT_EQ(f.SampleType, minihost::HostPcmSampleType);
      EXPECT_EQ(minihost::ResolveSampleLayout(f, receptor->stream), minihost::SampleLayout::kHost);
      EXPECT_EQ(ReadAll(receptor->stream, 1000), Le16(samples));
      // Gives back the reference SetSoundStream took. With the field cleared, the second round
      // cannot pass on the first round's stream, and the destructor does not release it again.
      receptor->stream->Release();
      receptor->stream = nullptr;
    }
  }
}

}  // namespace
}  // namespace e2e

#endif  // MINIHOST_HAVE_SNDFILE
