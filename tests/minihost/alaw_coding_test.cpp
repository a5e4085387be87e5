// A-law coding against a reference written from the G.711 segment table, and against
// libsndfile's coding where the build has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "minihost/codecs/alaw_coding.h"
#include "tests/minihost/host_fixture.h"
#include "tests/support/byte_stream_double.h"

#if MINIHOST_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

using minihost::AlawDecode;
using minihost::AlawEncode;

// The standard's A-law segments on the 13-bit magnitude scale: where each begins,
// each cut into 16 equal intervals; a code decodes to its interval's middle.
struct Segment {
  int start;
  int width;
};
// Each segment ends where the next begins: 32 + 16 * 2 = 64, and the last reaches 2048 + 16 * 128
// = 4096.
constexpr Segment kSegments[8] = {{0, 2}, {32, 2}, {64, 4}, {128, 8}, {256, 16}, {512, 32}, {1024, 64}, {2048, 128}};

// The code's top bit is set for positive values, the next three bits pick the segment and the low
// four the interval, once the XOR with 0x55 is undone. 0xAA becomes 0xFF: segment 7, interval 15,
// middle 2048 + 15 * 128 + 64 = 4032, times 8 gives 32256.
int ReferenceDecode(uint8_t code) {
  const int u = code ^ 0x55;
  const Segment& s = kSegments[(u >> 4) & 7];
  const int middle13 = s.start + (u & 0x0F) * s.width + s.width / 2;
  const int value = middle13 * 8;  // 13-bit scale to 16-bit
  return (u & 0x80) != 0 ? value : -value;
}

uint8_t ReferenceEncode(int sample) {
  // Without the cap, -32768 would give 4096, an interval number of 16 that spills out of its four
  // bits into the segment's.
  const int magnitude13 = std::min(std::abs(sample) / 8, 4095);
  // The search runs from the top down and must stop by segment 0, which starts at 0.
  int seg = 7;
  while (magnitude13 < kSegments[seg].start) --seg;
  const int step = (magnitude13 - kSegments[seg].start) / kSegments[seg].width;
  // The sign comes from the sample, not the magnitude: -1 has magnitude 0 like silence, yet codes
  // to 0x55 instead of 0xD5.
  const int sign = sample >= 0 ? 0x80 : 0;
  return static_cast<uint8_t>((sign | (seg << 4) | step) ^ 0x55);
}

TEST(AlawCodingTest, EveryCodeDecodesToTheMiddleOfItsInterval) {
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(AlawDecode(static_cast<uint8_t>(c)), ReferenceDecode(static_cast<uint8_t>(c))) << c;
}

TEST(AlawCodingTest, EverySampleEncodesToItsInterval) {
  for (int s = -32768; s < 32768; ++s) ASSERT_EQ(AlawEncode(s), ReferenceEncode(s)) << s;
}

TEST(AlawCodingTest, KnownValues) {
  EXPECT_EQ(AlawEncode(0), 0xD5);   // the code of silence
  EXPECT_EQ(AlawEncode(-1), 0x55);  // its mirror image
  EXPECT_EQ(AlawEncode(32767), 0xAA);
  EXPECT_EQ(AlawEncode(-32768), 0x2A);
  // No code decodes to zero; the smallest interval's middle is 1 on the 13-bit scale, so 8 here.
  EXPECT_EQ(AlawDecode(0xD5), 8);
  EXPECT_EQ(AlawDecode(0xAA), 32256);
  EXPECT_EQ(AlawDecode(0x2A), -32256);
}

TEST(AlawCodingTest, DecodedValuesCodeBackToTheirCodes) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(AlawEncode(AlawDecode(static_cast<uint8_t>(c))), c) << c;
}

class AlawCompressorTest : public HostTest {};

// A source that hands out a few bytes a read (a pipe, a device) ends every other read
// inside a 16-bit sample: the compressor keeps that byte for the next read, and codes
// what one whole read codes.
TEST_F(AlawCompressorTest, CodesASourceOfFiveBytesAReadAsAWholeRead) {
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> want;
  for (int i = 0; i < 5000; ++i) {
    // The cast wraps, so the samples sweep the 16-bit range many times: i = 54 gives 32758 and i =
    // 55 gives -31801.
    const auto sample = static_cast<int16_t>(i * 977 - 20000);
    pcm.push_back(static_cast<uint8_t>(sample));
    pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    want.push_back(AlawEncode(sample));
  }
  HostRef<IQelSoundCompress> filter;
  ASSERT_EQ(host.Services()->CreateInstance(&minihost::AlawClassId, &IID_IQelSoundCompress, filter.OutVoid()), kOk);
  HostRef<IQelSoundServices> sound = Sound();
  HostRef<IQelValueDict> format = Dict();
  const SoundFormat linear = minihost::MakeHostPcmFormat(8000, 1, 16, static_cast<int32_t>(pcm.size()));
  // Setup below is given format itself, so the test relies on FormatToDict filling this dictionary
  // in place.
  IQelValueDict* dict = format.get();
  ASSERT_EQ(sound->FormatToDict(&linear, &dict), kOk);
  ASSERT_EQ(filter->Setup(0, 0, format.get(), 0), kOk);

  ByteStreamDouble source(pcm);
  source.nextRead = [](uint32_t, uint32_t) { return ByteStreamDouble::Accept(5); };
  ByteStreamDouble output;
  QelResult r = kOk;
  // The bound on calls, one more than the source has bytes, ends the test if Convert keeps
  // returning kOk.
  for (size_t calls = 0; r == kOk && calls <= pcm.size(); ++calls) r = filter->Convert(&source, &output);
  EXPECT_EQ(r, ErrNoOutput);
  EXPECT_EQ(output.written, want);
  // The filter is released first, so that a reference it may still hold on either stream does not
  // upset the balance checks.
  filter.Reset();
  EXPECT_TRUE(source.Balanced());
  EXPECT_TRUE(output.Balanced());
}

#if MINIHOST_HAVE_SNDFILE

// Six big-endian words of four bytes each make up the 24 bytes that the second word gives as the
// data offset.
std::vector<uint8_t> AuHeader(uint32_t dataSize, uint32_t encoding) {
  std::vector<uint8_t> h;
  for (uint32_t w : {0x2E736E64u, 24u, dataSize, encoding, 8000u, 1u})
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<uint8_t>(w >> shift));
  return h;
}

TEST(AlawCodingTest, DecodingMatchesLibsndfile) {
  TempFile file("alaw_codes.au");
  std::vector<uint8_t> bytes = AuHeader(256, 27);
  for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<uint8_t>(c));
  file.Write(bytes);
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.path().c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  std::vector<short> decoded(256);
  ASSERT_EQ(sf_read_short(sf, decoded.data(), 256), 256);
  sf_close(sf);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(AlawDecode(static_cast<uint8_t>(c)), decoded[static_cast<size_t>(c)]) << c;
}

TEST(AlawCodingTest, EncodingMatchesLibsndfile) {
  TempFile file("alaw_samples.au");
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_AU | SF_FORMAT_ALAW;
  SNDFILE* sf = sf_open(file.path().c_str(), SFM_WRITE, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  std::vector<short> samples(65536);
  for (int i = 0; i < 65536; ++i) samples[static_cast<size_t>(i)] = static_cast<short>(i - 32768);
  ASSERT_EQ(sf_write_short(sf, samples.data(), 65536), 65536);
  // Closing completes the file, so it has to come before the bytes are read back.
  sf_close(sf);
  const std::vector<uint8_t> bytes = file.Read();
  ASSERT_GE(bytes.size(), 8u);
  // The data offset is read from the header because libsndfile, not this test, decides how long
  // that header is.
  const size_t offset = (size_t{bytes[4]} << 24) | (size_t{bytes[5]} << 16) | (size_t{bytes[6]} << 8) | bytes[7];
  ASSERT_EQ(bytes.size(), offset + 65536);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(AlawEncode(i - 32768), bytes[offset + static_cast<size_t>(i)]) << i - 32768;
}

#endif

}  // namespace
