// The host's ADPCM decoders (AU encodings 23, 25 and 26), which hand the coded bytes to
// libsndfile: decoding through the sound services exactly as libsndfile reads the same
// file, whole blocks of 120 samples, mono only, a failing source coming out as itself.
#if MINIHOST_HAVE_SNDFILE
#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "minihost/codecs/g72x_encodings.h"
#include "tests/minihost/coded_sound_fixture.h"
#include "tests/support/sndfile_decoding.h"

namespace {

// Runs one set of tests for each ADPCM encoding, with libsndfile as the reference: it writes an AU
// file and decodes it, the coded bytes behind the header go through the host's sound services, and
// both results must agree byte for byte. A row of kCases ties an AU encoding number to
// libsndfile's subformat and the host's class. Further tests cut the data short, ask for stereo,
// make the source fail and query the compression info.
struct G72xCase {
  const char* name;
  int32_t code;
  int subformat;
  ClassId classId;
};

// GoogleTest finds this overload when it prints a parameter; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const G72xCase& c, std::ostream* os) { *os << c.name; }

const G72xCase kCases[] = {
    {"G721", 23, SF_FORMAT_G721_32, minihost::G721ClassId},
    {"G723_24", 25, SF_FORMAT_G723_24, minihost::G723_24ClassId},
    {"G723_40", 26, SF_FORMAT_G723_40, minihost::G723_40ClassId},
};

// WithParamInterface and not TestWithParam, since CodedSoundTest already brings in the GoogleTest
// base class and a second copy would make its members ambiguous.
class G72xCodecTest : public CodedSoundTest, public ::testing::WithParamInterface<G72xCase> {
 protected:
  // An AU file of the encoding as libsndfile writes it: its data bytes, and the 16-bit
  // samples (little-endian) libsndfile decodes from the file.
  void MakeFile(int frames, std::vector<uint8_t>* data, std::vector<uint8_t>* decoded) {
    TempFile file(std::string("g72x_") + GetParam().name + ".au");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_AU | GetParam().subformat;
    SNDFILE* f = sf_open(file.path().c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from the function it stands in, so this one has to be void and hand
    // its results out through pointers.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> signal(static_cast<size_t>(frames));
    // The two sines add up to 16000 at most, well within a short.
    for (int i = 0; i < frames; ++i)
      signal[static_cast<size_t>(i)] = static_cast<short>(12000 * std::sin(i * 0.05) + 4000 * std::sin(i * 0.7));
    ASSERT_EQ(sf_writef_short(f, signal.data(), frames), frames);
    // Closed before the file is read back, because libsndfile completes the last block and the
    // header's data length on closing.
    sf_close(f);
    const std::vector<uint8_t> bytes = file.Read();
    ASSERT_GT(bytes.size(), 24u);
    // The coded data starts after a 24-byte AU header, the same length the cut-block test builds
    // by hand.
    data->assign(bytes.begin() + 24, bytes.end());
    *decoded = sndfile_decoding::DecodedSamples16(file.path());
  }

  SoundFormat ParsedRecord(int32_t size, int32_t channels) {
    return ParsedAuRecord(GetParam().code, size, channels, 8000);
  }

  QelResult Decode(const std::vector<uint8_t>& data, int32_t channels, SoundFormat* out,
                   HostRef<IQelByteStream>* stream) {
    return DecodeAu(GetParam().code, 8000, data, channels, out, stream);
  }
};

TEST_P(G72xCodecTest, IsRegisteredInTheAuFamilyUnderItsEncoding) {
  EXPECT_EQ(ParsedRecord(0, 1).Compressor, GetParam().classId);
  HostRef<IQelSoundCompress> coder;
  EXPECT_EQ(host.Create(GetParam().classId, coder.Out()), ErrNoInterface) << "a decoder only";
}

TEST_P(G72xCodecTest, DecodesAsLibsndfileReadsTheFile) {
  std::vector<uint8_t> data, decoded;
  // 40001 frames are 333 blocks of 120 and 41 frames over, so the sound ends inside a block.
  MakeFile(40001, &data, &decoded);  // more than one window of coded bytes is kept
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(data, 1, &out, &s), kOk);
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(out.iDataSize, static_cast<int32_t>(decoded.size()));
  EXPECT_EQ(out.Compressor, NullId);
  EXPECT_EQ(minihost::ResolveSampleLayout(out, s.get()), minihost::SampleLayout::kHost);
  // Reads of 1 and 999 bytes can stop in the middle of a 16-bit sample; the decoded bytes must not
  // depend on where a read ends.
  for (uint32_t chunk : {1u, 999u, 65536u}) {
    ASSERT_EQ(s->SetPosition(0), kOk);  // a restart opens the coded bytes afresh
    QelResult last = kOk;
    EXPECT_EQ(ReadAll(s.get(), chunk, &last), decoded) << "chunk " << chunk;
    EXPECT_EQ(last, ErrEndOfData);
  }
}

TEST_P(G72xCodecTest, ACutLastBlockDecodesWholeAsLibsndfileDecodesIt) {
  std::vector<uint8_t> data, decoded;
  MakeFile(1000, &data, &decoded);
  const minihost::G72xEncoding* e = minihost::FindG72xEncoding(GetParam().classId);
  ASSERT_NE(e, nullptr);
  // A lone byte, one exact block, one byte past it, and the whole data less seven bytes: the
  // places where counting blocks could go wrong.
  for (size_t size :
       {size_t{1}, static_cast<size_t>(e->blockBytes), static_cast<size_t>(e->blockBytes) + 1, data.size() - 7}) {
    const std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    SoundFormat out;
    HostRef<IQelByteStream> s;
    ASSERT_EQ(Decode(cut, 1, &out, &s), kOk);
    // libsndfile's own reading of the file cut there.
    TempFile file("g72x_cut.au");
    std::vector<uint8_t> bytes(24);
    // The AU header words: magic, header length, data length, encoding, rate and channels. The
    // data length is that of the cut, so libsndfile sees a short but consistent file.
    const uint32_t words[6] = {0x2E736E64, 24, static_cast<uint32_t>(size), static_cast<uint32_t>(GetParam().code),
                               8000,       1};
    // AU headers are big-endian: the header length 24 is stored as 00 00 00 18.
    for (int i = 0; i < 6; ++i)
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
    bytes.insert(bytes.end(), cut.begin(), cut.end());
    file.Write(bytes);
    const std::vector<uint8_t> expected = sndfile_decoding::DecodedSamples16(file.path());
    EXPECT_EQ(out.iDataSize, static_cast<int32_t>(expected.size())) << size << " bytes";
    EXPECT_EQ(out.iTotalFrames, minihost::G72xDecodedSamples(*e, static_cast<int64_t>(size))) << size << " bytes";
    EXPECT_EQ(ReadAll(s.get()), expected) << size << " bytes";
  }
}

TEST_P(G72xCodecTest, MonoOnly) {
  std::vector<uint8_t> data, decoded;
  MakeFile(240, &data, &decoded);
  SoundFormat out;
  HostRef<IQelByteStream> s;
  // Stereo is refused when the stream is asked for, not at the first read, and no stream is handed
  // out.
  EXPECT_EQ(Decode(data, 2, &out, &s), ErrFormatNotSupported);
  EXPECT_FALSE(s);
}

TEST_P(G72xCodecTest, ASourceFailureComesOutAsItself) {
  std::vector<uint8_t> data, decoded;
  MakeFile(20000, &data, &decoded);
  // At 3, 4 and 5 bits a sample, 20000 frames take about 7500, 10000 and 12500 bytes, so position
  // 5000 is reached in each encoding.
  host.Faults().failReadsFrom = 5000;  // within the coded bytes
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(data, 1, &out, &s), kOk);
  QelResult last = kOk;
  const std::vector<uint8_t> got = ReadAll(s.get(), 4096, &last);
  EXPECT_EQ(last, minihost::ErrFileIo);  // a failure, not an early end
  EXPECT_LT(got.size(), decoded.size());
  // Compares over the length of got: whatever was delivered before the failure has to be a true
  // beginning of the sound.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), decoded.begin()));
}

TEST_P(G72xCodecTest, TheCompressionInfoGivesWholeBlocksAndNoCoding) {
  HostRef<IQelCompressionInfo> info;
  ASSERT_EQ(host.Create(GetParam().classId, info.Out()), kOk);
  const minihost::G72xEncoding* e = minihost::FindG72xEncoding(GetParam().classId);
  ASSERT_NE(e, nullptr);
  // The byte after three full blocks counts as a fourth block: 4 * 120 = 480 frames, or 960 bytes
  // at 16 bits.
  SoundFormat f = ParsedRecord(3 * e->blockBytes + 1, 1);
  HostRef<IQelValueDict> dict;
  ASSERT_EQ(sound->NewDictFromFormat(&f, dict.Out()), kOk);
  // Rewrites the dictionary in place: it goes in describing the coded sound and is read back below
  // as the decoded format.
  ASSERT_EQ(info->ToUncompressedFormat(dict.get()), kOk);
  SoundFormat decoded;
  ASSERT_EQ(sound->DictToFormat(dict.get(), &decoded), kOk);
  EXPECT_EQ(decoded.iBitsPerSample, 16);
  EXPECT_EQ(decoded.iTotalFrames, 4 * minihost::kG72xBlockSamples);
  EXPECT_EQ(decoded.iDataSize, 8 * minihost::kG72xBlockSamples);
  EXPECT_EQ(decoded.Compressor, NullId);
  EXPECT_EQ(info->ToCompressedFormat(dict.get()), ErrFormatNotSupported);
}

TEST_P(G72xCodecTest, AllGivenBack) {
  {
    std::vector<uint8_t> data, decoded;
    MakeFile(5000, &data, &decoded);
    SoundFormat out;
    HostRef<IQelByteStream> s;
    ASSERT_EQ(Decode(data, 1, &out, &s), kOk);
    EXPECT_EQ(ReadAll(s.get(), 777), decoded);
  }
  // source_ belongs to the fixture and outlives the block above, so it is released by hand, like
  // the services, before leaks are counted.
  source_.Reset();
  sound.Reset();
  ExpectNoLeaks();
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, G72xCodecTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<G72xCase>& info) { return std::string(info.param.name); });

}  // namespace
#endif
