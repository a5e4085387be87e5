// The export converter: channel and width shaping, the host's layouts, exact sizes,
// compression and pass-through (frame-rate conversion: frame_rate_test.cpp).
#include <cmath>
#include <cstring>

#include "minihost/codecs/alaw_coding.h"
#include "minihost/host_context.h"
#include "tests/minihost/export_converter_fixture.h"
#include "tests/support/byte_stream_double.h"

namespace {

using minihost::SampleLayout;

TEST_F(ExportConverterTest, StereoAuSixteenBitsMixedDownToHostMono) {
  const std::vector<int16_t> stereo = {1000, 3000, -32768, -32768, 32767, 32765, -5, 4, 7, 8};
  SoundFormat out;
  std::vector<uint8_t> got;
  for (uint32_t chunk : {4096u, 3u, 1u}) {
    ASSERT_EQ(Convert(Big16(stereo), 16, 2, 8000, true, {true, NullId, 8000, 1, 16}, &out, &got, chunk), kOk);
    // Means rounded halves up: -0.5 to 0, 7.5 to 8.
    EXPECT_EQ(got, Little16({2000, -32768, 32766, 0, 8})) << "chunk " << chunk;
  }
  EXPECT_EQ(out.iDataSize, 10);
  EXPECT_EQ(out.iNumChannels, 1);
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(out.iBytesPerFrame, 2);
  EXPECT_EQ(out.iTotalFrames, 5);
  EXPECT_EQ(out.Compressor, NullId);
  EXPECT_EQ(minihost::RecordedSampleLayout(out), SampleLayout::kHost);
}

TEST_F(ExportConverterTest, SignedEightBitsCopiedUpToSixteenBitStereo) {
  const std::vector<uint8_t> mono = {0x00, 0x7F, 0x80, 0xFF};  // AU: 0, 127, -128, -1
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(mono, 8, 1, 8000, true, {false, NullId, 0, 2, 16}, &out, &got), kOk);
  EXPECT_EQ(got, Little16({0, 0, 32512, 32512, -32768, -32768, -256, -256}));
  EXPECT_EQ(out.iDataSize, 16);
}

// A level in the converter: a gain multiplies every sample, and a normalised level
// scales the peak to it, at 16 bits the largest sample for 0 dBFS; what a gain pushes
// past the range is clipped. Levels are in millionths of a dB (6.0206 dB is twice).
TEST_F(ExportConverterTest, LevelsScaleTheSamples) {
  constexpr int32_t kTwice = 6020600;  // 20 log10(2) to the nearest millionth
  struct Case {
    const char* name;
    int32_t channels;  // of the source
    Options options;
    std::vector<int16_t> expected;
  };
  const std::vector<int16_t> source = {1000, -2000, 500, 0};
  const Case cases[] = {
      {"twice", 1, {true, NullId, 0, 0, 16, 0, kTwice}, {2000, -4000, 1000, 0}},
      {"half", 1, {true, NullId, 0, 0, 16, 0, -kTwice}, {500, -1000, 250, 0}},
      {"clipped", 1, {true, NullId, 0, 0, 16, 0, 40000000}, {32767, -32768, 32767, 0}},
      {"peak at -6.02 dBFS", 1, {true, NullId, 0, 0, 16, 0, 0, true, -kTwice}, {8192, -16384, 4096, 0}},
      // The peak is negative: its magnitude is made the largest positive sample.
      {"peak at 0 dBFS", 1, {true, NullId, 0, 0, 16, 0, 0, true, 0}, {16383, -32767, 8192, 0}},
      {"mixed down first", 2, {true, NullId, 0, 1, 16, 0, 0, true, -kTwice}, {-16384, 8192}},
  };
  for (const Case& c : cases) {
    SoundFormat out;
    std::vector<uint8_t> got;
    ASSERT_EQ(Convert(Little16(source), 16, c.channels, 8000, false, c.options, &out, &got), kOk) << c.name;
    const std::vector<uint8_t> expected = Little16(c.expected);
    ASSERT_EQ(got.size(), expected.size()) << c.name;
    // A float's rounding may move a scaled sample by one step.
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
      const int a = static_cast<int16_t>(got[i] | got[i + 1] << 8);
      const int b = static_cast<int16_t>(expected[i] | expected[i + 1] << 8);
      EXPECT_LE(std::abs(a - b), 1) << c.name << " sample " << i / 2 << ": " << a << ", not " << b;
    }
  }
}

// Narrowed to the nearest step, halves up, and clipped where rounding passes the top:
// flooring would leave the sound half a step low.
TEST_F(ExportConverterTest, HostSixteenBitsNarrowedToUnsignedEightBitsRoundedAndClipped) {
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(Little16({0, 256, -256, 32767, -32768, 255, 127, 128, -128, -129, 32640, 32639}), 16, 1, 8000,
                    false, {true, NullId, 0, 0, 8}, &out, &got),
            kOk);
  EXPECT_EQ(got, (std::vector<uint8_t>{128, 129, 127, 255, 0, 129, 128, 129, 128, 127, 255, 255}));
  EXPECT_EQ(out.iBitsPerSample, 8);
  EXPECT_EQ(out.iDataSize, 12);
}

// What a conversion does is told to the run's observer: the samples it clipped, and
// the frames it will deliver at their rate, linear or coded.
TEST_F(ExportConverterTest, TheRunsObserverIsToldClippedSamplesAndFramesToWrite) {
  struct Case {
    const char* name;
    uint64_t clipped;  // kAny: as the resampler's ringing near full scale makes it
    int32_t frameRate;
    Options options;
  };
  constexpr uint64_t kAny = ~uint64_t{0};
  const Case cases[] = {
      {"narrowed to 8 bits", 2, 8000, {true, NullId, 0, 0, 8}},
      {"kept as it is", 0, 8000, {true, NullId, 0, 0, 16}},
      {"resampled", kAny, 16000, {true, NullId, 16000, 0, 16}},
      {"coded as A-law", 0, 8000, {true, minihost::AlawClassId, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    if (c.frameRate != 8000 && !MINIHOST_HAVE_SOXR) continue;
    minihost::RunTally run;
    host.Context().AttachRunObserver(&run);
    SoundFormat out;
    std::vector<uint8_t> got;
    // 32767 and 32640 round past the top of 8 bits; 32639 does not.
    ASSERT_EQ(Convert(Little16({0, 32767, 32640, 32639, -32768, 5}), 16, 1, 8000, false, c.options, &out, &got), kOk)
        << c.name;
    host.Context().AttachRunObserver(nullptr);
    if (c.clipped != kAny) {
      EXPECT_EQ(run.figures().clipped, c.clipped) << c.name;
    }
    EXPECT_EQ(run.figures().frameRate, c.frameRate) << c.name;
    EXPECT_EQ(run.figures().frames, c.frameRate == 8000 ? 6 : 12) << c.name;
    EXPECT_EQ(run.figures().tooLargeBytes, 0) << c.name;
  }
}

// Dither, when asked for: a sound half a step above an 8-bit value comes out, on
// average, half a step above it, every sample within a step of the rounded one, and the
// same each time; where nothing is narrowed the samples stay as they are.
TEST_F(ExportConverterTest, DitherSpreadsNarrowedSamplesAroundTheirValue) {
  const std::vector<int16_t> halfStep(4000, 128);
  SoundFormat out;
  std::vector<uint8_t> rounded;
  std::vector<uint8_t> dithered;
  std::vector<uint8_t> again;
  ASSERT_EQ(Convert(Little16(halfStep), 16, 1, 8000, false, {true, NullId, 0, 0, 8}, &out, &rounded), kOk);
  ASSERT_EQ(Convert(Little16(halfStep), 16, 1, 8000, false, {true, NullId, 0, 0, 8, 1}, &out, &dithered), kOk);
  ASSERT_EQ(Convert(Little16(halfStep), 16, 1, 8000, false, {true, NullId, 0, 0, 8, 1}, &out, &again), kOk);
  EXPECT_EQ(rounded, std::vector<uint8_t>(4000, 129));
  ASSERT_EQ(dithered.size(), 4000u);
  EXPECT_EQ(dithered, again);
  double sum = 0;
  for (uint8_t v : dithered) {
    EXPECT_TRUE(v == 128 || v == 129 || v == 130) << int(v);
    sum += v - 128;
  }
  EXPECT_NEAR(sum / 4000, 0.5, 0.05);
  std::vector<uint8_t> kept;
  ASSERT_EQ(Convert(Little16(halfStep), 16, 1, 8000, false, {true, NullId, 0, 0, 16, 1}, &out, &kept), kOk);
  EXPECT_EQ(kept, Little16(halfStep));
}

TEST_F(ExportConverterTest, MissingKeysKeepTheSourcesShapeInTheHostsLayout) {
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(Big16({1, -2, 300, 0x1234}), 16, 2, 11025, true, {}, &out, &got, 5), kOk);
  EXPECT_EQ(got, Little16({1, -2, 300, 0x1234}));
  EXPECT_EQ(out.iFrameRate, 11025);
  EXPECT_EQ(out.iNumChannels, 2);
  EXPECT_EQ(out.iBitsPerSample, 16);
  ASSERT_EQ(Convert({0x00, 0x80, 0x7F}, 8, 1, 8000, true, {}, &out, &got), kOk);
  EXPECT_EQ(got, (std::vector<uint8_t>{0x80, 0x00, 0xFF}));  // signed AU bytes become unsigned
}

TEST_F(ExportConverterTest, PartialLastFrameIsLeftOutAndTheSizeIsExact) {
  // 4003 bytes of 16-bit stereo: 1000 whole frames and 3 bytes.
  std::vector<uint8_t> data = Pattern(4003);
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(data, 16, 2, 22050, false, {true, NullId, 0, 1, 8}, &out, &got, 777), kOk);
  EXPECT_EQ(out.iDataSize, 1000);
  EXPECT_EQ(got.size(), 1000u);
  EXPECT_EQ(out.iBytesPerSecond, 22050);
}

TEST_F(ExportConverterTest, AlawCompressionCodesSixteenBitSamples) {
  const std::vector<int16_t> samples = {0, 100, -100, 32767, -32768, 1234, -4321, 7};
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert(Little16(samples), 16, 1, 8000, false, {true, minihost::AlawClassId, 8000, 1, 8}, &out, &got), kOk);
  std::vector<uint8_t> want;
  for (int16_t s : samples) want.push_back(minihost::AlawEncode(s));
  EXPECT_EQ(got, want);
  EXPECT_EQ(out.Compressor, minihost::AlawClassId);
  EXPECT_EQ(out.iBitsPerSample, 8);
  EXPECT_EQ(out.iDataSize, 8);
  EXPECT_EQ(out.SampleType, AuClassId);
}

TEST_F(ExportConverterTest, EightBitSourceIsWidenedBeforeCoding) {
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(Convert({0x80, 0x00, 0xFF}, 8, 1, 8000, false, {true, minihost::AlawClassId, 0, 0, 0}, &out, &got), kOk);
  EXPECT_EQ(got, (std::vector<uint8_t>{minihost::AlawEncode(0), minihost::AlawEncode(-32768),
                                       minihost::AlawEncode(127 * 256)}));
}

// Coded sound as the AU parser describes it: 8 bits, with its compressor.
class CodedSourceTest : public ExportConverterTest {
 protected:
  static SoundFormat CodedRecord(size_t size, int32_t channels) {
    SoundFormat f{};
    f.iDataSize = static_cast<int32_t>(size);
    f.iBitsPerSample = 8;
    f.iNumChannels = channels;
    f.iFrameRate = 8000;
    f.SampleType = AuClassId;
    f.Compressor = minihost::AlawClassId;
    minihost::FillDerivedFields(&f);
    return f;
  }

  QelResult ConvertCoded(const std::vector<uint8_t>& codes, int32_t channels, const Options& o, SoundFormat* out,
                         std::vector<uint8_t>* got) {
    const SoundFormat f = CodedRecord(codes.size(), channels);
    HostRef<IQelByteStream> source = MemoryStream(codes);
    HostRef<IQelValueDict> options = MakeOptions(o);
    HostRef<IQelByteStream> converter;
    *out = f;
    if (QelResult r = sound->NewExportConverter(out, source.get(), &AuClassId, options.get(), out, converter.Out()))
      return r;
    *got = ReadAll(converter.get(), 1000);
    return kOk;
  }
};

TEST_F(CodedSourceTest, KeptCodingPassesThroughUnchanged) {
  const std::vector<uint8_t> codes = Pattern(3000);
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(ConvertCoded(codes, 2, {true, minihost::AlawClassId, 8000, 2, 8}, &out, &got), kOk);
  EXPECT_EQ(got, codes);
  EXPECT_EQ(out.iDataSize, 3000);
  EXPECT_EQ(out.Compressor, minihost::AlawClassId);
}

TEST_F(CodedSourceTest, DecodedWhenLinearIsAsked) {
  const std::vector<uint8_t> codes = {0xD5, 0x55, 0xAA, 0x2A};
  SoundFormat out;
  std::vector<uint8_t> got;
  ASSERT_EQ(ConvertCoded(codes, 1, {true, NullId, 0, 0, 0}, &out, &got), kOk);
  EXPECT_EQ(got, Little16({8, -8, 32256, -32256}));  // the source's width is the decoded one
  EXPECT_EQ(out.iBitsPerSample, 16);
  EXPECT_EQ(out.iDataSize, 8);
  ASSERT_EQ(ConvertCoded(codes, 1, {true, NullId, 0, 0, 8}, &out, &got), kOk);
  EXPECT_EQ(got, (std::vector<uint8_t>{128, 128, 254, 2}));  // -8 rounds to 0, not down to -1
}

// The converter's first host calls fail in turn, over a coded source and options
// asking for 16-bit linear sound, until each of the four option reads (its first
// dictionary reads) has failed: the converter fails with that failure and hands out
// nothing. Taken as a missing key, a failed "PrefCompressor" read would keep the
// source's coding and pass the coded bytes through as a success.
TEST_F(CodedSourceTest, AFailedOptionReadIsTheConvertersFailure) {
  const SoundFormat f = CodedRecord(4, 1);
  HostRef<IQelByteStream> source = MemoryStream({0xD5, 0x55, 0xAA, 0x2A});
  HostRef<IQelValueDict> options = MakeOptions({true, NullId, 8000, 1, 16});
  int optionReads = 0;
  for (uint64_t n = 1; optionReads < 4; ++n) {
    ASSERT_LT(n, 100u) << "fewer than four option reads";
    host.Faults().injected = {};
    host.Faults().failCall = host.Stats().calls + n;
    SoundFormat out = f;
    HostRef<IQelByteStream> converter;
    const QelResult r = sound->NewExportConverter(&out, source.get(), &AuClassId, options.get(), &out, converter.Out());
    host.Faults().failCall = 0;
    const minihost::FaultPlan::Injected fault = host.Faults().injected;
    ASSERT_TRUE(fault.happened) << "the converter was made before four option reads";
    if (fault.op != minihost::HostOp::kDictGet) continue;
    ++optionReads;
    EXPECT_EQ(r, fault.code) << "option read " << optionReads;
    EXPECT_EQ(converter.get(), nullptr) << "option read " << optionReads;
  }
}

TEST_F(ExportConverterTest, RefusesWhatItCannotMake) {
  SoundFormat out;
  std::vector<uint8_t> got;
  EXPECT_EQ(Convert(Pattern(8), 16, 1, 8000, false, {false, NullId, 0, 0, 12}, &out, &got), ErrFormatNotSupported);
  EXPECT_EQ(Convert(Pattern(8), 16, 1, 8000, false, {false, NullId, -1, 0, 0}, &out, &got), ErrBadParameter);
  EXPECT_EQ(Convert(Pattern(8), 12, 1, 8000, false, {}, &out, &got), ErrFormatNotSupported);
  // 64-bit samples are floats only.
  EXPECT_EQ(Convert(Pattern(8), 64, 1, 8000, false, {}, &out, &got), ErrFormatNotSupported);
  // A source at 0 Hz or less, to any rate.
  EXPECT_EQ(Convert(Pattern(8), 16, 1, 0, false, {false, NullId, 8000, 0, 0}, &out, &got), ErrFormatNotSupported);
  EXPECT_EQ(Convert(Pattern(8), 8, 2, -5, true, {false, NullId, 8000, 0, 16}, &out, &got), ErrFormatNotSupported);
  EXPECT_EQ(Convert(Pattern(8), 16, 1, 8000, false, {true, UlawClassId, 0, 0, 0}, &out, &got), ErrClassUnavailable);
}

TEST_F(ExportConverterTest, SourceFailureIsReportedNotMadeUpWithSilence) {
  host.Faults().failReadsFrom = 3000;
  SoundFormat f = minihost::MakeHostPcmFormat(8000, 2, 16, 100000);
  HostRef<IQelByteStream> source = MemoryStream(Pattern(100000));
  HostRef<IQelValueDict> options = MakeOptions({true, NullId, 0, 1, 8});
  HostRef<IQelByteStream> converter;
  ASSERT_EQ(sound->NewExportConverter(&f, source.get(), &AuClassId, options.get(), &f, converter.Out()), kOk);
  QelResult last = kOk;
  const std::vector<uint8_t> got = ReadAll(converter.get(), 4096, &last);
  EXPECT_EQ(last, minihost::ErrFileIo);
  EXPECT_LE(got.size(), 750u);  // at most the frames before the failing position
}

// A source that says it holds 8000 bytes and ends after 3000 of them: every kind of
// converter fails once the source gives out, after at most what came before, and
// never makes up the rest with silence (which the writer would take as the sound).
TEST_F(ExportConverterTest, ASourceThatEndsBeforeItsSizeFailsEveryConversion) {
  struct Case {
    const char* name;
    SoundFormat format;
    Options options;
  };
  SoundFormat alaw = minihost::MakeHostPcmFormat(8000, 1, 8, 8000);
  alaw.Compressor = minihost::AlawClassId;
  alaw.SampleType = AuClassId;
  std::vector<Case> cases = {
      {"same shape", minihost::MakeHostPcmFormat(8000, 2, 16, 8000), {true, NullId, 0, 2, 16}},
      {"narrowed", minihost::MakeHostPcmFormat(8000, 2, 16, 8000), {true, NullId, 0, 1, 8}},
      {"coded", minihost::MakeHostPcmFormat(8000, 2, 16, 8000), {true, minihost::AlawClassId, 0, 1, 0}},
      {"decoded", alaw, {true, NullId, 0, 1, 16}},
  };
  if (MINIHOST_HAVE_SOXR)
    cases.push_back({"resampled", minihost::MakeHostPcmFormat(8000, 2, 16, 8000), {true, NullId, 11025, 2, 16}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteStreamDouble source(Pattern(8000));
    // Ends after 3000 of its 8000 bytes.
    source.nextRead = [&source](uint32_t count, uint32_t) {
      const uint32_t left = 3000 - static_cast<uint32_t>(std::min(source.position, 3000));
      return count > 0 && left > 0 ? ByteStreamDouble::Accept(left) : ByteStreamDouble::Fail(ErrEndOfData);
    };
    SoundFormat f = c.format;
    HostRef<IQelValueDict> options = MakeOptions(c.options);
    HostRef<IQelByteStream> converter;
    ASSERT_EQ(sound->NewExportConverter(&f, &source, &AuClassId, options.get(), &f, converter.Out()), kOk);
    QelResult last = kOk;
    const std::vector<uint8_t> got = ReadAll(converter.get(), 1000, &last);
    EXPECT_EQ(last, minihost::ErrSourceEndedEarly);
    EXPECT_LT(got.size(), static_cast<size_t>(f.iDataSize));
    converter.Reset();
    EXPECT_TRUE(source.Balanced());
  }
}

// Size arithmetic in 64 bits: a channel count near 2^31 is refused, not overflowed.
TEST_F(ExportConverterTest, ChannelCountsWhoseFrameSizeOverflowsAreRefused) {
  SoundFormat out;
  std::vector<uint8_t> got;
  const int32_t most = 0x7FFFFFFF;
  EXPECT_NE(Convert(Pattern(8), 16, most, 8000, false, {true, NullId, 0, 1, 16}, &out, &got), kOk);
  EXPECT_NE(Convert(Pattern(8), 16, 1, 8000, false, {true, NullId, 0, most, 16}, &out, &got), kOk);
  EXPECT_NE(Convert(Pattern(8), 16, most, 8000, false, {true, NullId, 0, most, 16}, &out, &got), kOk);
  // The observer is told the size it refused, for the program to say how far over it was.
  minihost::RunTally run;
  host.Context().AttachRunObserver(&run);
  EXPECT_EQ(Convert(Pattern(8), 16, 1, 8000, false, {true, NullId, 0, most, 16}, &out, &got),
            minihost::ErrFileTooLarge);
  host.Context().AttachRunObserver(nullptr);
  EXPECT_EQ(run.figures().tooLargeBytes, int64_t{4} * 2 * most);  // 4 frames of 2-byte samples
  EXPECT_EQ(run.figures().frames, 0);
}

TEST_F(ExportConverterTest, AllGivenBack) {
  {
    SoundFormat out;
    std::vector<uint8_t> got;
    ASSERT_EQ(Convert(Little16({1, 2, 3}), 16, 1, 8000, false, {true, minihost::AlawClassId, 0, 2, 0}, &out, &got),
              kOk);
  }
  sound.Reset();
  ExpectNoLeaks();
}

}  // namespace
