// The AU file the module writes, re-wrapped as headerless data or a WAV file: each
// encoding's samples in WAV's layout, the same whatever pieces the writes come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "minihost/format/au_file_format.h"
#include "minihost/format/au_wav_layout.h"
#include "minihost/streams/au_rewrapping_stream.h"
#include "tests/minihost/host_fixture.h"
#include "tests/support/byte_stream_double.h"

namespace {

using minihost::AuWavLayout;
using minihost::OutputContainer;

std::vector<uint8_t> AuFile(int32_t encoding, int32_t channels, const std::vector<uint8_t>& data) {
  minihost::AuHeaderWords words;
  words.magic = minihost::kAuFileMagic;
  words.dataOffset = static_cast<uint32_t>(minihost::kAuHeaderBytes);
  words.dataSize = static_cast<uint32_t>(data.size());
  words.encoding = static_cast<uint32_t>(encoding);
  words.sampleRate = 8000;
  words.channels = static_cast<uint32_t>(channels);
  std::vector<uint8_t> file(minihost::kAuHeaderBytes + data.size());
  minihost::WriteAuHeader(words, file.data());
  std::copy(data.begin(), data.end(), file.begin() + minihost::kAuHeaderBytes);
  return file;
}

std::vector<uint8_t> Ramp(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// WAV's layout of AU samples, written out from the formats' rules: bytes reversed,
// 8-bit linear samples with their sign bit flipped.
std::vector<uint8_t> ByTheRule(const AuWavLayout& layout, const std::vector<uint8_t>& au) {
  std::vector<uint8_t> wav = au;
  for (size_t i = 0; i + layout.sampleBytes <= wav.size(); i += layout.sampleBytes)
    std::reverse(wav.begin() + static_cast<long>(i), wav.begin() + static_cast<long>(i + layout.sampleBytes));
  if (layout.flipsSign)
    for (uint8_t& b : wav) b ^= 0x80;
  return wav;
}

const int32_t kEncodings[] = {minihost::kAuMulaw8,   minihost::kAuAlaw8,    minihost::kAuLinear8, minihost::kAuLinear16,
                              minihost::kAuLinear24, minihost::kAuLinear32, minihost::kAuFloat32, minihost::kAuFloat64};

// Pieces of every size from 1 to 9 bytes split samples everywhere a writer could.
TEST(AuToWavSamples, ASampleSplitBetweenCallsComesOutWhole) {
  const std::vector<uint8_t> au = Ramp(8 * 24);
  for (int32_t encoding : kEncodings) {
    const AuWavLayout* layout = minihost::FindAuWavLayout(encoding);
    ASSERT_NE(layout, nullptr) << encoding;
    for (size_t piece = 1; piece <= 9; ++piece) {
      SCOPED_TRACE(std::to_string(encoding) + " in pieces of " + std::to_string(piece));
      minihost::AuToWavSamples samples(*layout);
      std::vector<uint8_t> out;
      std::vector<uint8_t> buffer(piece + 8);
      for (size_t at = 0; at < au.size(); at += piece) {
        const size_t n = std::min(piece, au.size() - at);
        const size_t made = samples.Convert(au.data() + at, n, buffer.data());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(made));
      }
      EXPECT_EQ(samples.held(), 0u);
      EXPECT_EQ(out, ByTheRule(*layout, au));
    }
  }
  EXPECT_EQ(minihost::FindAuWavLayout(minihost::kAuG721), nullptr);
}

class AuRewrapping : public HostTest {
 protected:
  // What reaches the body of a stream of container when the AU file is written in
  // pieces of `piece` bytes and the stream closed.
  std::vector<uint8_t> Rewrapped(OutputContainer container, const std::vector<uint8_t>& file, size_t piece) {
    ByteStreamDouble body;
    auto* stream = new minihost::AuRewrappingStream(host.Context(), HostRef<IQelByteStream>::Share(&body), container);
    for (size_t at = 0; at < file.size(); at += piece) {
      uint32_t done = 0;
      const auto n = static_cast<uint32_t>(std::min(piece, file.size() - at));
      EXPECT_EQ(stream->Write(file.data() + at, n, &done), kOk);
      EXPECT_EQ(done, n);
    }
    EXPECT_EQ(stream->Close(), kOk);
    stream->Release();
    EXPECT_TRUE(body.Balanced());  // the stream gave back its reference to the body
    return body.written;
  }
};

TEST_F(AuRewrapping, HeaderlessOutputIsTheDataInWavsLayout) {
  const std::vector<uint8_t> data = Ramp(48);
  for (int32_t encoding : kEncodings) {
    SCOPED_TRACE(encoding);
    const std::vector<uint8_t> expected = ByTheRule(*minihost::FindAuWavLayout(encoding), data);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{23}, size_t{1000}})
      EXPECT_EQ(Rewrapped(OutputContainer::kHeaderless, AuFile(encoding, 2, data), piece), expected);
  }
}

// The WAV file is its header, then the data, then a pad byte where the data is odd.
TEST_F(AuRewrapping, WavOutputIsAHeaderAndTheDataPadded) {
  const std::vector<uint8_t> odd = Ramp(5);
  const std::vector<uint8_t> wav = Rewrapped(OutputContainer::kWav, AuFile(minihost::kAuMulaw8, 1, odd), 3);
  ASSERT_GE(wav.size(), 12u);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(wav.size() % 2, 0u);
  EXPECT_EQ(std::vector<uint8_t>(wav.end() - 6, wav.end() - 1), odd);
  EXPECT_EQ(wav.back(), 0);
}

// A header that names sound no container here can hold fails the write.
TEST_F(AuRewrapping, AnEncodingWavHoldsNoFormOfIsRefused) {
  ByteStreamDouble body;
  auto* stream =
      new minihost::AuRewrappingStream(host.Context(), HostRef<IQelByteStream>::Share(&body), OutputContainer::kWav);
  const std::vector<uint8_t> file = AuFile(minihost::kAuG721, 1, Ramp(8));
  uint32_t done = 0;
  EXPECT_EQ(stream->Write(file.data(), static_cast<uint32_t>(file.size()), &done), ErrFormatNotSupported);
  EXPECT_TRUE(body.written.empty());
  stream->Release();
  EXPECT_TRUE(body.Balanced());
}

}  // namespace
