// The host's wider linear codecs (AU encodings 4 to 7) and the sample loops under
// them: the conversions between the codings, decoding through the sound services,
// coding through the export converter, the compression info's formats, and their
// registration.
#include <cmath>
#include <cstring>
#include <limits>

#include "minihost/codecs/linear_encodings.h"
#include "minihost/convert/pcm_kernels.h"
#include "tests/minihost/coded_sound_fixture.h"
#include "tests/support/byte_stream_double.h"

namespace {

using minihost::SampleCoding;
using minihost::SampleLayout;

// ---- Samples as bytes --------------------------------------------------------------

std::vector<uint8_t> IntBytes(const std::vector<int64_t>& values, int bytes, bool big) {
  std::vector<uint8_t> out;
  for (int64_t v : values) {
    // The conversion to unsigned wraps as two's complement, so a negative value has the right low
    // bytes: -2 in three bytes is FF FF FE, highest first.
    const uint64_t u = static_cast<uint64_t>(v);
    // The shift picks the byte for place i, counted from the top when big. With three bytes,
    // 0x123456 becomes 12 34 56 big and 56 34 12 little. Bits above the asked width are dropped
    // without a word, so the values have to fit it.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * (big ? bytes - 1 - i : i))));
  }
  return out;
}

// Writes the bit patterns of the values, with no rounding on the way, so the expected bytes can be
// compared exactly, infinities and very small numbers included.
template <class T>
std::vector<uint8_t> FloatBytes(const std::vector<T>& values, bool big) {
  std::vector<uint8_t> out;
  for (T v : values) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof b);  // the tests run on little-endian machines only
    for (size_t i = 0; i < sizeof b; ++i) out.push_back(b[big ? sizeof b - 1 - i : i]);
  }
  return out;
}

// Runs the sample loop over whole frames. The frame count comes from the source's size, and an
// incomplete frame at its end is left out by the division.
std::vector<uint8_t> Convert(SampleCoding in, SampleCoding out, const std::vector<uint8_t>& src, int inChannels = 1,
                             int outChannels = 1) {
  const size_t frames = src.size() / (minihost::BytesOf(in) * inChannels);
  // ConvertFrames is told no size for its output, so the buffer must hold every frame at the
  // output's width and channel count before the call.
  std::vector<uint8_t> dst(frames * outChannels * minihost::BytesOf(out));
  minihost::ConvertFrames(in, out, src.data(), frames, inChannels, outChannels, dst.data());
  return dst;
}

// ---- The sample loops ------------------------------------------------------------------

struct KernelCase {
  // The two byte lists are complete buffers, with the channels interleaved. Their sizes may
  // differ, by sample width and by channel count.
  const char* name;
  SampleCoding in;
  SampleCoding out;
  std::vector<uint8_t> src;
  std::vector<uint8_t> expected;
  int inChannels;
  int outChannels;
};

// GoogleTest picks this up to show a parameter; a failure then names the case instead of dumping
// the bytes of the struct.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expected bytes are worked out by hand from the coding rules, not by the code under test.
// Integers are fractions of full scale, so 4194304 in 24 bits is 0.5. Unsigned 8-bit samples are
// centred on 0x80. Between floating codings nothing is clipped: 1e300 as a float becomes infinity,
// though as an integer it would stop at the end of the range.
std::vector<KernelCase> KernelCases() {
  using C = SampleCoding;
  // From 24 to 16 bits the divisor is 256: 128 gives 0.5 and goes up to 1, -128 gives -0.5 and
  // goes up to 0, -129 goes to -1. 8388607 would round to 32768, so it is clipped to 32767. A
  // float of 1/65536 is half a 16-bit step and becomes 1. Folding four channels to two averages
  // alternate ones: 1, -1, 2, -2 gives 1.5 and -1.5, which round to 2 and -1.
  return {
      // Byte order only: every bit kept.
      {"Pcm24BigToLittle", C::kSigned24Big, C::kSigned24Little, IntBytes({1, -1, 8388607, -8388608, 0x123456}, 3, true),
       IntBytes({1, -1, 8388607, -8388608, 0x123456}, 3, false), 1, 1},
      {"Pcm32LittleToBig", C::kSigned32Little, C::kSigned32Big, IntBytes({-2147483648LL, 2147483647, -5}, 4, false),
       IntBytes({-2147483648LL, 2147483647, -5}, 4, true), 1, 1},
      {"DoubleLittleToBig", C::kFloat64Little, C::kFloat64Big, FloatBytes<double>({0.1, -1e-300, 1e300}, false),
       FloatBytes<double>({0.1, -1e-300, 1e300}, true), 1, 1},
      // Widening is exact.
      {"Pcm16ToPcm24", C::kSigned16Little, C::kSigned24Big, IntBytes({-32768, 32767, -1, 1}, 2, false),
       IntBytes({-32768 * 256, 32767 * 256, -256, 256}, 3, true), 1, 1},
      {"Unsigned8ToPcm32",
       C::kUnsigned8,
       C::kSigned32Big,
       {0x00, 0xFF, 0x80},
       IntBytes({-2147483648LL, 127LL << 24, 0}, 4, true),
       1,
       1},
      {"Pcm24ToFloat", C::kSigned24Little, C::kFloat32Big, IntBytes({-8388608, 4194304, 1}, 3, false),
       FloatBytes<float>({-1.0f, 0.5f, 1.0f / 8388608}, true), 1, 1},
      {"Pcm32ToDouble", C::kSigned32Little, C::kFloat64Big, IntBytes({-2147483648LL, 2147483647, -3}, 4, false),
       FloatBytes<double>({-1.0, 2147483647 / 2147483648.0, -3 / 2147483648.0}, true), 1, 1},
      {"FloatToDouble", C::kFloat32Little, C::kFloat64Little, FloatBytes<float>({0.1f, -3.5f, 1e-40f}, false),
       FloatBytes<double>({static_cast<double>(0.1f), -3.5, static_cast<double>(1e-40f)}, false), 1, 1},
      // Narrowing rounds to the nearest, halves up, and clips at the ends.
      {"Pcm24ToPcm16Rounds", C::kSigned24Little, C::kSigned16Little,
       IntBytes({127, 128, -128, -129, 8388607, -8388608, 0x1234FF}, 3, false),
       IntBytes({0, 1, 0, -1, 32767, -32768, 0x1235}, 2, false), 1, 1},
      {"Pcm32ToPcm24Rounds", C::kSigned32Big, C::kSigned24Big, IntBytes({2147483647, 383, -385}, 4, true),
       IntBytes({8388607, 1, -2}, 3, true), 1, 1},
      {"FloatToPcm16ClipsAndZeroesNan", C::kFloat32Little, C::kSigned16Little,
       FloatBytes<float>({1.0f, -1.0f, 0.5f, 2.0f, static_cast<float>(kNan), static_cast<float>(kInf),
                          static_cast<float>(-kInf), 1.0f / 65536},
                         false),
       IntBytes({32767, -32768, 16384, 32767, 0, 32767, -32768, 1}, 2, false), 1, 1},
      {"DoubleToUnsigned8",
       C::kFloat64Little,
       C::kUnsigned8,
       FloatBytes<double>({0.0, -1.0, 0.99, 1.0 / 256}, false),
       {0x80, 0x00, 0xFF, 0x81},
       1,
       1},
      {"DoubleToFloatBeyondItsRange", C::kFloat64Little, C::kFloat32Little, FloatBytes<double>({1e300, -1e300}, false),
       FloatBytes<float>({static_cast<float>(kInf), static_cast<float>(-kInf)}, false), 1, 1},
      // Channels: averaged down, copied up, at full precision.
      {"Pcm24StereoToMono", C::kSigned24Little, C::kSigned24Little, IntBytes({8388607, 8388605, -3, -5}, 3, false),
       IntBytes({8388606, -4}, 3, false), 2, 1},
      // 16-bit samples folded down: the mean rounded to the nearest, halves up, as sox
      // rounds its mix, never truncated toward zero.
      {"Pcm16StereoToMonoRounds", C::kSigned16Little, C::kSigned16Little,
       IntBytes({1, 2, -1, -2, 3, -4, 32767, 32766, -32768, -32767, -32768, -32768}, 2, false),
       IntBytes({2, -1, 0, 32767, -32767, -32768}, 2, false), 2, 1},
      {"Pcm16ThreeToOneRounds", C::kSigned16Little, C::kSigned16Big,
       IntBytes({2, 2, 1, -2, -2, -1, 1, 1, 2, 1, 1, 0, -1, -1, 0, -1, 0, 0}, 2, false),
       IntBytes({2, -2, 1, 1, -1, 0}, 2, true), 3, 1},
      {"Pcm16FourToTwoRounds", C::kSigned16Little, C::kSigned16Little, IntBytes({1, -1, 2, -2}, 2, false),
       IntBytes({2, -1}, 2, false), 4, 2},
      {"FloatMonoToStereo", C::kFloat32Little, C::kFloat32Big, FloatBytes<float>({0.25f, -0.75f}, false),
       FloatBytes<float>({0.25f, 0.25f, -0.75f, -0.75f}, true), 1, 2},
  };
}

class SampleLoopTest : public ::testing::TestWithParam<KernelCase> {};

// The whole output is compared, so a wrong length fails as well as a wrong byte.
TEST_P(SampleLoopTest, ConvertsAsTheCodingsSay) {
  const KernelCase& c = GetParam();
  EXPECT_EQ(Convert(c.in, c.out, c.src, c.inChannels, c.outChannels), c.expected);
}

// The case's name becomes part of the test's name. GoogleTest takes only letters, digits and
// underscores there, and no name twice, so new cases must keep to that.
INSTANTIATE_TEST_SUITE_P(Codings, SampleLoopTest, ::testing::ValuesIn(KernelCases()),
                         [](const ::testing::TestParamInfo<KernelCase>& info) { return std::string(info.param.name); });

// Recoding in place needs samples of equal width that stand for the same numbers, so that each one
// can be rewritten where it lies. Signed and unsigned 8-bit qualify, since they differ just by the
// offset of 128.
TEST(SampleCodings, RecodeInPlaceOnlyBetweenTheSameNumbers) {
  using C = SampleCoding;
  EXPECT_TRUE(minihost::RecodesInPlace(C::kSigned24Big, C::kSigned24Little));
  EXPECT_TRUE(minihost::RecodesInPlace(C::kFloat64Big, C::kFloat64Little));
  EXPECT_TRUE(minihost::RecodesInPlace(C::kSigned8, C::kUnsigned8));
  // Equal width is not enough: both take four bytes, but the bits of an integer and of a float
  // mean different numbers.
  EXPECT_FALSE(minihost::RecodesInPlace(C::kSigned32Little, C::kFloat32Little));
  EXPECT_FALSE(minihost::RecodesInPlace(C::kSigned16Little, C::kSigned24Little));
  std::vector<uint8_t> data = IntBytes({0x123456, -2}, 3, true);
  // The count is in samples, not bytes: 2 covers all six bytes here.
  minihost::RecodeInPlace(C::kSigned24Big, C::kSigned24Little, data.data(), 2);
  EXPECT_EQ(data, IntBytes({0x123456, -2}, 3, false));
}

// A single record is changed from step to step, so each check rests on the fields set before it.
// Both the width and the sample type decide the coding, and the layout decides the byte order: 32
// bits are a little-endian integer in the host's layout, and once marked as float a big-endian
// float in the stored one.
TEST(SampleCodings, EveryRecordWidthHasItsCoding) {
  SampleCoding c;
  SoundFormat f = minihost::MakeHostPcmFormat(8000, 1, 32, 0);
  ASSERT_TRUE(minihost::CodingOfFormat(f, SampleLayout::kHost, &c));
  EXPECT_EQ(c, SampleCoding::kSigned32Little);
  f.SampleType = minihost::HostFloatSampleType;
  ASSERT_TRUE(minihost::CodingOfFormat(f, SampleLayout::kStored, &c));
  EXPECT_EQ(c, SampleCoding::kFloat32Big);
  f.iBitsPerSample = 24;  // no float of 24 bits
  EXPECT_FALSE(minihost::CodingOfFormat(f, SampleLayout::kHost, &c));
  f.SampleType = minihost::HostPcmSampleType;
  f.iBitsPerSample = 64;  // no integer of 64 bits
  EXPECT_FALSE(minihost::CodingOfFormat(f, SampleLayout::kHost, &c));
}

// ---- The codecs through the sound services ----------------------------------------------

struct EncodingCase {
  // The code is the encoding number in the AU header and classId is the codec registered for it.
  // Stored and decoded hold the same samples at the same width, with opposite byte orders, so
  // neither direction may round anything.
  const char* name;
  int32_t code;
  ClassId classId;
  int32_t bits;
  bool floating;
  std::vector<uint8_t> stored;   // as an AU file holds it
  std::vector<uint8_t> decoded;  // in the host's layout
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

// The sums are made in 64 bits, as the 32-bit ramp starts at the lowest 32-bit value and rises by
// more than a signed 32-bit integer can count.
std::vector<int64_t> Ramp(int n, int64_t step, int64_t start) {
  std::vector<int64_t> v;
  for (int i = 0; i < n; ++i) v.push_back(start + i * step);
  return v;
}

// Every seventh sample swings up to 3.0, past full scale, so a codec that clipped floats would be
// caught. At i = 0 the sine is 0 and the sample is 1e-30 itself, which a detour through integers
// would lose.
std::vector<double> Waves(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(std::sin(i * 0.01) * (i % 7 == 0 ? 3.0 : 0.9) + (i % 11 == 0 ? 1e-30 : 0));
  return v;
}

// The constructor from two iterators narrows each double to a float; a braced list would refuse
// the narrowing.
std::vector<float> AsFloats(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

std::vector<EncodingCase> EncodingCases() {
  // Enough samples that a decoding stream needs several blocks of its filter.
  const std::vector<int64_t> pcm24 = Ramp(30001, 559, -8388608);
  // The steps are chosen to cross nearly the whole range without leaving it. The 24-bit ramp ends
  // at -8388608 + 30000 * 559 = 8381392, below 8388607, and this one at 2146926352, below
  // 2147483647.
  const std::vector<int64_t> pcm32 = Ramp(30001, 143147, -2147483648LL);
  const std::vector<double> waves = Waves(30001);
  return {
      {"Pcm24", 4, minihost::Pcm24ClassId, 24, false, IntBytes(pcm24, 3, true), IntBytes(pcm24, 3, false)},
      {"Pcm32", 5, minihost::Pcm32ClassId, 32, false, IntBytes(pcm32, 4, true), IntBytes(pcm32, 4, false)},
      {"Float", 6, minihost::Float32ClassId, 32, true, FloatBytes(AsFloats(waves), true),
       FloatBytes(AsFloats(waves), false)},
      {"Double", 7, minihost::Float64ClassId, 64, true, FloatBytes(waves, true), FloatBytes(waves, false)},
  };
}

// Joins the fixture for coded sound with the encoding under test. The helpers take the code,
// class, width and sample type from the parameter, so the tests below say the same thing for all
// four encodings.
class LinearCodecTest : public CodedSoundTest, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  // Writes the record over a dictionary that already exists. The call takes the address of a
  // pointer, so it gets a local copy and the caller's own pointer stays as it is.
  void Rewrite(const SoundFormat& f, IQelValueDict* dict) {
    IQelValueDict* d = dict;
    ASSERT_EQ(sound->FormatToDict(&f, &d), kOk);
  }

  // The record of an AU source with the parameter's encoding, at 44100 frames per second. The size
  // is in bytes of coded data.
  SoundFormat ParsedRecord(int32_t size, int32_t channels) {
    return ParsedAuRecord(GetParam().code, size, channels, 44100);
  }

  QelResult Decode(const std::vector<uint8_t>& data, int32_t channels, SoundFormat* out,
                   HostRef<IQelByteStream>* stream) {
    return DecodeAu(GetParam().code, 44100, data, channels, out, stream);
  }

  // Linear sound in the host's layout coded by the export converter with the codec.
  QelResult Code(const SoundFormat& linear, const std::vector<uint8_t>& data, int32_t channels, SoundFormat* out,
                 std::vector<uint8_t>* coded) {
    HostRef<IQelByteStream> source = MemoryStream(data);
    HostRef<IQelValueDict> options = Dict();
    // The class identifier is passed by address with its size of 16 bytes.
    EXPECT_EQ(options->Put(kDictId, &GetParam().classId, 16, "PrefCompressor"), kOk);
    EXPECT_EQ(options->Put(kDictInteger, &channels, 4, "PrefNumChannels"), kOk);
    HostRef<IQelByteStream> converter;
    // A refusal goes back to the caller before anything is read, and coded is then left as it was.
    if (QelResult r = sound->NewExportConverter(&linear, source.get(), &AuClassId, options.get(), out, converter.Out()))
      return r;
    // ReadAll writes this just when a read fails. A converter that ended with an empty but
    // successful read would leave kOk here and fail the check below. Reads of 1000 bytes also end
    // inside a 24-bit sample, as 1000 is no multiple of 3.
    QelResult last = kOk;
    *coded = ReadAll(converter.get(), 1000, &last);
    EXPECT_EQ(last, ErrEndOfData);
    return kOk;
  }

  // The record for samples in the host's layout. The float type has to be set by hand: without it
  // 32-bit floats would be taken for integers of the same width.
  SoundFormat DecodedRecord(int32_t size, int32_t channels) const {
    SoundFormat f = minihost::MakeHostPcmFormat(44100, channels, GetParam().bits, size);
    if (GetParam().floating) f.SampleType = minihost::HostFloatSampleType;
    return f;
  }
};

// Checks the registration both ways: the AU encoding must lead to the codec's class in the parsed
// record, and the class must lead back to the same number.
TEST_P(LinearCodecTest, IsRegisteredInTheAuFamilyUnderItsEncoding) {
  const EncodingCase& c = GetParam();
  SoundFormat f = ParsedRecord(0, 1);
  EXPECT_EQ(f.Compressor, c.classId);
  int32_t code = 0;
  ASSERT_EQ(sound->LookupCompressorCode(&c.classId, &AuClassId, 0, 0, &code), kOk);
  EXPECT_EQ(code, c.code);
}

TEST_P(LinearCodecTest, DecodesEverySampleAtItsOwnWidth) {
  const EncodingCase& c = GetParam();
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(c.stored, 1, &out, &s), kOk);
  EXPECT_EQ(out.iBitsPerSample, c.bits);
  EXPECT_EQ(out.iBytesPerSample, c.bits / 8);
  EXPECT_EQ(out.iDataSize, static_cast<int32_t>(c.decoded.size()));
  // With one channel a frame is one sample, so the count is the byte size over the sample's bytes,
  // 30001 for each encoding.
  EXPECT_EQ(out.iTotalFrames, static_cast<int32_t>(c.decoded.size()) / (c.bits / 8));
  EXPECT_EQ(out.Compressor, NullId);
  EXPECT_EQ(minihost::HasFloatSamples(out), c.floating);
  EXPECT_EQ(minihost::ResolveSampleLayout(out, s.get()), SampleLayout::kHost);
  // Pieces of 1 and 5 bytes end inside samples, 8192 is no multiple of 3, and 200000 is more than
  // the 90003 bytes of the whole 24-bit sound. The bytes must not depend on the piece size.
  for (uint32_t chunk : {1u, 5u, 8192u, 200000u}) {
    // The same stream is used again after it reported the end, so going back to 0 must clear that
    // state and any part of a sample kept from before.
    ASSERT_EQ(s->SetPosition(0), kOk);
    QelResult last = kOk;
    EXPECT_EQ(ReadAll(s.get(), chunk, &last), c.decoded) << "chunk " << chunk;
    EXPECT_EQ(last, ErrEndOfData);
  }
}

// A source that hands out a few bytes a read (a pipe, a device, a network stream) ends
// most reads inside a sample: its bytes wait for the rest, and the sound is what one
// whole read decodes.
TEST_P(LinearCodecTest, DecodesTheSameFromASourceOfFiveBytesARead) {
  const EncodingCase& c = GetParam();
  ByteStreamDouble source(c.stored);
  // Five is a multiple of none of the widths 3, 4 and 8, so sample boundaries keep falling inside
  // reads.
  source.nextRead = [](uint32_t, uint32_t) { return ByteStreamDouble::Accept(5); };
  SoundFormat f = ParsedRecord(static_cast<int32_t>(c.stored.size()), 1);
  // The output record starts as a copy of the source's.
  SoundFormat out = f;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(sound->NewDecodingStream(&f.Compressor, &f, &source, 0, &out, s.Out()), kOk);
  QelResult last = kOk;
  EXPECT_EQ(ReadAll(s.get(), 4096, &last), c.decoded);
  EXPECT_EQ(last, ErrEndOfData);
  // The decoding stream is let go before the source's balance is read, since what it still held
  // would count against it.
  s.Reset();
  EXPECT_TRUE(source.Balanced());
}

TEST_P(LinearCodecTest, DataCutInsideASampleDecodesTheWholeSamples) {
  const EncodingCase& c = GetParam();
  const size_t bytes = c.bits / 8;
  // Ten whole samples and one byte of the eleventh. Read as stereo, that is five frames; for 24
  // bits, 31 bytes come in and 30 go out.
  std::vector<uint8_t> cut(c.stored.begin(), c.stored.begin() + 10 * bytes + 1);
  SoundFormat out;
  HostRef<IQelByteStream> s;
  ASSERT_EQ(Decode(cut, 2, &out, &s), kOk);
  // The announced size must leave out the odd byte too, or a reader would wait for data that never
  // comes.
  EXPECT_EQ(out.iDataSize, static_cast<int32_t>(10 * bytes));
  EXPECT_EQ(out.iTotalFrames, 5);
  EXPECT_EQ(ReadAll(s.get()), std::vector<uint8_t>(c.decoded.begin(), c.decoded.begin() + 10 * bytes));
}

// The reverse of decoding: the host's samples must come out as the very bytes an AU file holds.
// For the floating encodings this includes the samples beyond full scale, which must pass
// unclipped.
TEST_P(LinearCodecTest, CodesTheHostsSamplesOfItsWidthExactly) {
  const EncodingCase& c = GetParam();
  SoundFormat out;
  std::vector<uint8_t> coded;
  const SoundFormat linear = DecodedRecord(static_cast<int32_t>(c.decoded.size()), 1);
  ASSERT_EQ(Code(linear, c.decoded, 1, &out, &coded), kOk);
  EXPECT_EQ(coded, c.stored);
  EXPECT_EQ(out.Compressor, c.classId);
  // The coded record carries the AU family as its sample type, where the linear one carried a host
  // type.
  EXPECT_EQ(out.SampleType, AuClassId);
  EXPECT_EQ(out.iBitsPerSample, c.bits);
  EXPECT_EQ(out.iDataSize, static_cast<int32_t>(c.stored.size()));
  EXPECT_EQ(out.iTotalFrames, static_cast<int32_t>(c.stored.size() / (c.bits / 8)));
}

// Widening 16-bit samples multiplies them by a power of two, so the expected values are exact. The
// largest, 32767, becomes 8388352 in 24 bits and not 8388607: the scale is kept, not stretched to
// fill the new range.
TEST_P(LinearCodecTest, CodesSixteenBitSamplesAtFullScale) {
  const EncodingCase& c = GetParam();
  const std::vector<int64_t> samples = {-32768, -1, 0, 1, 16384, 32767};
  SoundFormat out;
  std::vector<uint8_t> coded;
  const std::vector<uint8_t> data = IntBytes(samples, 2, false);
  ASSERT_EQ(Code(minihost::MakeHostPcmFormat(44100, 1, 16, static_cast<int32_t>(data.size())), data, 1, &out, &coded),
            kOk);
  std::vector<double> units;
  // Dividing by 32768 is exact in a float as well as in a double, so the bytes can be compared
  // without a tolerance.
  for (int64_t v : samples) units.push_back(v / 32768.0);
  std::vector<uint8_t> expected;
  switch (c.code) {
    // The factor is 256 for 24 bits and 65536 for 32 bits: 16384 becomes 4194304 and 1073741824,
    // half of full scale in both.
    case 4: expected = IntBytes({-8388608, -256, 0, 256, 4194304, 8388352}, 3, true); break;
    case 5: expected = IntBytes({-2147483648LL, -65536, 0, 65536, 1073741824, 2147418112}, 4, true); break;
    case 6: expected = FloatBytes(AsFloats(units), true); break;
    default: expected = FloatBytes(units, true); break;
  }
  EXPECT_EQ(coded, expected);
}

TEST_P(LinearCodecTest, MixesDownAtTheSourcesPrecision) {
  const EncodingCase& c = GetParam();
  // Stereo from the decoded samples, each pair folded to its average.
  const size_t bytes = c.bits / 8;
  // 200 samples taken as pairs make 100 stereo frames, so the mono result has 100 samples.
  const std::vector<uint8_t> stereo(c.decoded.begin(), c.decoded.begin() + 200 * bytes);
  SoundFormat out;
  std::vector<uint8_t> coded;
  ASSERT_EQ(Code(DecodedRecord(static_cast<int32_t>(stereo.size()), 2), stereo, 1, &out, &coded), kOk);
  SampleCoding host;
  ASSERT_TRUE(minihost::CodingOfFormat(DecodedRecord(0, 1), SampleLayout::kHost, &host));
  const minihost::LinearEncoding* e = minihost::FindLinearEncoding(c.classId);
  // Stops here on null, because the next line reads through the pointer.
  ASSERT_NE(e, nullptr);
  // The expected bytes come from the sample loop checked above, run once from the host's coding to
  // the stored one. A converter that went through a narrower coding on the way would lose low bits
  // and differ.
  EXPECT_EQ(coded, Convert(host, e->stored, stereo, 2, 1));
  EXPECT_EQ(out.iNumChannels, 1);
  EXPECT_EQ(out.iDataSize, static_cast<int32_t>(100 * bytes));
}

// The source is already in the encoding asked for, so its stored bytes must come out as they went
// in. No channel count is given, which leaves the source's.
TEST_P(LinearCodecTest, AnAuSourceOfTheCodecPassesThroughUnchanged) {
  const EncodingCase& c = GetParam();
  HostRef<IQelByteStream> source = MemoryStream(c.stored);
  SoundFormat f = ParsedRecord(static_cast<int32_t>(c.stored.size()), 1);
  HostRef<IQelValueDict> options = Dict();
  ASSERT_EQ(options->Put(kDictId, &c.classId, 16, "PrefCompressor"), kOk);
  HostRef<IQelByteStream> converter;
  SoundFormat out;
  ASSERT_EQ(sound->NewExportConverter(&f, source.get(), &AuClassId, options.get(), &out, converter.Out()), kOk);
  EXPECT_EQ(ReadAll(converter.get()), c.stored);
  EXPECT_EQ(out.Compressor, c.classId);
}

TEST_P(LinearCodecTest, TheCompressionInfoGivesTheFormats) {
  const EncodingCase& c = GetParam();
  HostRef<IQelCompressionInfo> info;
  ASSERT_EQ(host.Create(c.classId, info.Out()), kOk);
  // 16-bit stereo, 1000 frames and a byte, becomes 1000 frames of the encoding.
  SoundFormat f = minihost::MakeHostPcmFormat(22050, 2, 16, 4001);
  HostRef<IQelValueDict> dict;
  ASSERT_EQ(sound->NewDictFromFormat(&f, dict.Out()), kOk);
  ASSERT_EQ(info->ToCompressedFormat(dict.get()), kOk);
  SoundFormat coded;
  ASSERT_EQ(sound->DictToFormat(dict.get(), &coded), kOk);
  EXPECT_EQ(coded.iBitsPerSample, c.bits);
  // Two channels of 1000 frames are 2000 samples: 6000 bytes at 24 bits, 16000 at 64.
  EXPECT_EQ(coded.iDataSize, 2000 * c.bits / 8);
  EXPECT_EQ(coded.iTotalFrames, 1000);
  EXPECT_EQ(coded.Compressor, c.classId);
  EXPECT_EQ(coded.SampleType, AuClassId);
  int32_t code = 0;
  ASSERT_EQ(dict->Get(kDictInteger, &code, 4, "SoundFormat_OutputFormatID"), kOk);
  EXPECT_EQ(code, c.code);

  // Works on the dictionary the step before has just turned into the coded format, so the order of
  // the two calls matters.
  ASSERT_EQ(info->ToUncompressedFormat(dict.get()), kOk);
  SoundFormat decoded;
  ASSERT_EQ(sound->DictToFormat(dict.get(), &decoded), kOk);
  EXPECT_EQ(decoded.iBitsPerSample, c.bits);
  // Decoding keeps the width of the encoding, so the size stays that of the coded data and does
  // not return to the 4000 bytes of 16-bit sound.
  EXPECT_EQ(decoded.iDataSize, 2000 * c.bits / 8);
  EXPECT_EQ(decoded.Compressor, NullId);
  EXPECT_EQ(minihost::HasFloatSamples(decoded), c.floating);
  EXPECT_EQ(minihost::RecordedSampleLayout(decoded), SampleLayout::kHost);
  // The output format number belongs to the coded form and must be gone from the dictionary. Just
  // the result counts here: code still holds the value from the earlier read.
  EXPECT_NE(dict->Get(kDictInteger, &code, 4, "SoundFormat_OutputFormatID"), kOk);

  // A size not known is no decoded size; 12-bit samples are no width the host has.
  f.iDataSize = -1;
  Rewrite(f, dict.get());
  EXPECT_EQ(info->ToUncompressedFormat(dict.get()), minihost::ErrFileTooLarge);
  // The record is made afresh, so that its size is valid again and the width is the one thing
  // wrong with it.
  f = minihost::MakeHostPcmFormat(22050, 2, 12, 4001);
  Rewrite(f, dict.get());
  EXPECT_EQ(info->ToCompressedFormat(dict.get()), ErrFormatNotSupported);
}

// Both the compressor and the sample type must match. A matching record is accepted first, then
// each field is made wrong on its own.
TEST_P(LinearCodecTest, TheDecompressorTakesOnlyItsOwnEncoding) {
  const EncodingCase& c = GetParam();
  HostRef<IQelSoundDecompress> filter;
  ASSERT_EQ(host.Create(c.classId, filter.Out()), kOk);
  SoundFormat f = ParsedRecord(100, 1);
  HostRef<IQelValueDict> dict;
  ASSERT_EQ(sound->NewDictFromFormat(&f, dict.Out()), kOk);
  EXPECT_EQ(filter->CheckFormat(dict.get()), kOk);
  // A-law is another codec, so a filter made for this encoding must turn it down.
  f.Compressor = minihost::AlawClassId;
  Rewrite(f, dict.get());
  EXPECT_EQ(filter->CheckFormat(dict.get()), ErrFormatNotSupported);
  // The right compressor is put back, so the refusal that follows can only come from the sample
  // type.
  f.Compressor = c.classId;
  f.SampleType = MediaServicesClassId;
  Rewrite(f, dict.get());
  EXPECT_EQ(filter->CheckFormat(dict.get()), ErrFormatNotSupported);
}

TEST_P(LinearCodecTest, AllGivenBack) {
  {
    // The streams live in an inner scope and are released at its end, before the counts are taken.
    SoundFormat out;
    HostRef<IQelByteStream> s;
    ASSERT_EQ(Decode(GetParam().stored, 1, &out, &s), kOk);
    // The sound itself is dropped; reading to the end makes the stream do all its work before it
    // is released.
    ReadAll(s.get());
    std::vector<uint8_t> coded;
    ASSERT_EQ(
        Code(DecodedRecord(static_cast<int32_t>(GetParam().decoded.size()), 1), GetParam().decoded, 1, &out, &coded),
        kOk);
  }
  // The fixture's own source and sound services are host objects too, so they must go before the
  // live counts can be zero.
  source_.Reset();
  sound.Reset();
  ExpectNoLeaks();
}

// The encodings' names are the test names' endings, under GoogleTest's rule of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, LinearCodecTest, ::testing::ValuesIn(EncodingCases()),
                         [](const ::testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
