#include "minihost/convert/pcm_kernels.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace minihost {

namespace {

// A value at 16-bit scale narrowed to 8 bits, signed: rounded to the nearest step
// (halves up, as sox narrows without dither) and clipped at the top, where rounding
// would pass 127 (a clip, as sox counts it). Flooring would leave every narrowed
// sound half a step low.
inline int Narrow8(int v, int* clipped) {
  const int n = (v + 128) >> 8;
  *clipped = n > 127;
  return n > 127 ? 127 : n;
}

// Each coding read as, and written from, a value at 16-bit scale (the narrow ones,
// Load and Store) and a double at full scale 1.0 (all of them, LoadUnit and StoreUnit).
template <SampleCoding C>
struct Coding;

template <>
struct Coding<SampleCoding::kSigned8> {
  static constexpr int kBytes = 1;
  static int Load(const uint8_t* p) { return static_cast<int8_t>(p[0]) * 256; }
  // Each Store and StoreUnit answers 1 where the value was clipped to fit, else 0.
  static int Store(uint8_t* p, int v) {
    int clipped;
    p[0] = static_cast<uint8_t>(Narrow8(v, &clipped));
    return clipped;
  }
};

template <>
struct Coding<SampleCoding::kUnsigned8> {
  static constexpr int kBytes = 1;
  static int Load(const uint8_t* p) { return (p[0] - 128) * 256; }
  static int Store(uint8_t* p, int v) {
    int clipped;
    p[0] = static_cast<uint8_t>(Narrow8(v, &clipped) + 128);
    return clipped;
  }
};

template <>
struct Coding<SampleCoding::kSigned16Big> {
  static constexpr int kBytes = 2;
  static int Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }
  static int Store(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return 0;
  }
};

template <>
struct Coding<SampleCoding::kSigned16Little> {
  static constexpr int kBytes = 2;
  static int Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }
  static int Store(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return 0;
  }
};

// ---- Every coding at full scale ------------------------------------------------------

// x at full scale 1.0 as a bits-wide integer: rounded to the nearest, halves up, and
// clipped to the width's range (*clipped set to 1 then, else 0); a NaN is 0.
int32_t Quantize(double x, int bits, int* clipped) {
  const double scale = static_cast<double>(int64_t{1} << (bits - 1));
  const double v = std::floor(x * scale + 0.5);
  *clipped = v >= scale || v < -scale;
  if (v >= scale) return static_cast<int32_t>(scale - 1);
  if (v >= -scale) return static_cast<int32_t>(v);
  if (v < -scale) return static_cast<int32_t>(-scale);
  return 0;
}

uint64_t LoadBytes(const uint8_t* p, int n, bool big) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t{p[big ? i : n - 1 - i]} << (8 * (n - 1 - i));
  return v;
}

void StoreBytes(uint8_t* p, uint64_t v, int n, bool big) {
  for (int i = 0; i < n; ++i) p[big ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// The narrow codings, at full scale through their 16-bit values.
template <SampleCoding C, int Bits>
struct NarrowUnits : Coding<C> {
  static constexpr bool kNarrow = true;
  static constexpr bool kFloat = false;
  static double LoadUnit(const uint8_t* p) { return Coding<C>::Load(p) / 32768.0; }
  static int StoreUnit(uint8_t* p, double x) {
    int clipped;
    Coding<C>::Store(p, Quantize(x, Bits, &clipped) * (1 << (16 - Bits)));
    return clipped;
  }
};

template <int Bytes, bool Big>
struct IntegerUnits {
  static constexpr int kBytes = Bytes;
  static constexpr bool kNarrow = false;
  static constexpr bool kFloat = false;
  static constexpr int kBits = 8 * Bytes;
  static constexpr double kScale = static_cast<double>(int64_t{1} << (kBits - 1));
  static double LoadUnit(const uint8_t* p) {
    int64_t v = static_cast<int64_t>(LoadBytes(p, Bytes, Big));
    if (v >= (int64_t{1} << (kBits - 1))) v -= int64_t{1} << kBits;
    return static_cast<double>(v) / kScale;
  }
  static int StoreUnit(uint8_t* p, double x) {
    int clipped;
    StoreBytes(p, static_cast<uint32_t>(Quantize(x, kBits, &clipped)), Bytes, Big);
    return clipped;
  }
};

template <class T, bool Big>
struct FloatUnits {
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  static constexpr int kBytes = sizeof(T);
  static constexpr bool kNarrow = false;
  static constexpr bool kFloat = true;
  static double LoadUnit(const uint8_t* p) {
    const Bits bits = static_cast<Bits>(LoadBytes(p, kBytes, Big));
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return static_cast<double>(v);
  }
  static int StoreUnit(uint8_t* p, double x) {
    // A finite double beyond the float's range is its infinity, as IEEE rounding has it.
    const double top = static_cast<double>(std::numeric_limits<T>::max());
    if (x > top) x = std::numeric_limits<double>::infinity();
    if (x < -top) x = -std::numeric_limits<double>::infinity();
    const T v = static_cast<T>(x);
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    StoreBytes(p, bits, kBytes, Big);
    return 0;  // a float holds any value, if not its precision
  }
};

template <SampleCoding C>
struct Units;
template <>
struct Units<SampleCoding::kSigned8> : NarrowUnits<SampleCoding::kSigned8, 8> {};
template <>
struct Units<SampleCoding::kUnsigned8> : NarrowUnits<SampleCoding::kUnsigned8, 8> {};
template <>
struct Units<SampleCoding::kSigned16Big> : NarrowUnits<SampleCoding::kSigned16Big, 16> {};
template <>
struct Units<SampleCoding::kSigned16Little> : NarrowUnits<SampleCoding::kSigned16Little, 16> {};
template <>
struct Units<SampleCoding::kSigned24Big> : IntegerUnits<3, true> {};
template <>
struct Units<SampleCoding::kSigned24Little> : IntegerUnits<3, false> {};
template <>
struct Units<SampleCoding::kSigned32Big> : IntegerUnits<4, true> {};
template <>
struct Units<SampleCoding::kSigned32Little> : IntegerUnits<4, false> {};
template <>
struct Units<SampleCoding::kFloat32Big> : FloatUnits<float, true> {};
template <>
struct Units<SampleCoding::kFloat32Little> : FloatUnits<float, false> {};
template <>
struct Units<SampleCoding::kFloat64Big> : FloatUnits<double, true> {};
template <>
struct Units<SampleCoding::kFloat64Little> : FloatUnits<double, false> {};

// Calls f with Units<coding>{}: the one switch over the codings, from which each loop
// is made for the coding it runs on.
template <class F>
void WithCoding(SampleCoding coding, F&& f) {
  switch (coding) {
    case SampleCoding::kSigned8: return f(Units<SampleCoding::kSigned8>{});
    case SampleCoding::kUnsigned8: return f(Units<SampleCoding::kUnsigned8>{});
    case SampleCoding::kSigned16Big: return f(Units<SampleCoding::kSigned16Big>{});
    case SampleCoding::kSigned16Little: return f(Units<SampleCoding::kSigned16Little>{});
    case SampleCoding::kSigned24Big: return f(Units<SampleCoding::kSigned24Big>{});
    case SampleCoding::kSigned24Little: return f(Units<SampleCoding::kSigned24Little>{});
    case SampleCoding::kSigned32Big: return f(Units<SampleCoding::kSigned32Big>{});
    case SampleCoding::kSigned32Little: return f(Units<SampleCoding::kSigned32Little>{});
    case SampleCoding::kFloat32Big: return f(Units<SampleCoding::kFloat32Big>{});
    case SampleCoding::kFloat32Little: return f(Units<SampleCoding::kFloat32Little>{});
    case SampleCoding::kFloat64Big: return f(Units<SampleCoding::kFloat64Big>{});
    case SampleCoding::kFloat64Little: return f(Units<SampleCoding::kFloat64Little>{});
  }
}

// Every coding's value at full scale, for the loops that move samples as doubles.
template <class U>
struct AtFullScale {
  static constexpr int kBytes = U::kBytes;
  static double Load(const uint8_t* p) { return U::LoadUnit(p); }
};

// The mean of count samples. Integer samples (at 16-bit scale) round to the nearest,
// halves up, as narrowing does; a plain division would truncate toward zero and pull
// every folded sample up to a step toward silence. Doubles are kept as they are.
template <class Value>
Value MeanOf(Value sum, int count) {
  if constexpr (std::is_integral_v<Value>) {
    const Value shifted = sum + count / 2;  // floor division of it rounds halves up
    return shifted >= 0 ? shifted / count : -((-shifted + count - 1) / count);
  } else {
    return sum / count;
  }
}

// The mean of two: halves up with an arithmetic shift, which compiles to vector code.
template <class Value>
Value MeanOfTwo(Value a, Value b) {
  if constexpr (std::is_integral_v<Value>) {
    return (a + b + 1) >> 1;
  } else {
    return (a + b) / 2;
  }
}

// Writes frames through store(out sample index, value): equal channels one to one,
// fewer channels as the mean of the input channels that fold onto each (channel
// i onto i mod outChannels), more channels as copies (j from j mod inChannels). The
// value is In::Load's: an int at 16-bit scale, or a double at full scale.
template <class In, class StoreFn>
void MapFrames(const uint8_t* src, size_t frames, int inChannels, int outChannels, StoreFn store) {
  using Value = decltype(In::Load(src));
  if (inChannels == outChannels) {
    const size_t n = frames * static_cast<size_t>(inChannels);
    for (size_t i = 0; i < n; ++i) store(i, In::Load(src + i * In::kBytes));
    return;
  }
  // Stereo to mono, the usual fold, with its divisor known to the compiler: no
  // division instruction for each frame, and a loop that compiles to vector code.
  if (inChannels == 2 && outChannels == 1) {
    for (size_t f = 0; f < frames; ++f)
      store(f, MeanOfTwo(In::Load(src + 2 * f * In::kBytes), In::Load(src + (2 * f + 1) * In::kBytes)));
    return;
  }
  size_t o = 0;
  if (outChannels < inChannels) {
    for (size_t f = 0; f < frames; ++f) {
      const uint8_t* frame = src + f * static_cast<size_t>(inChannels) * In::kBytes;
      for (int j = 0; j < outChannels; ++j) {
        // Channel j of the input is there (j < outChannels < inChannels): every mean
        // is of one sample or more.
        Value sum = 0;
        int count = 0;
        int i = j;
        do {
          sum += In::Load(frame + i * In::kBytes);
          ++count;
          i += outChannels;
        } while (i < inChannels);
        store(o++, MeanOf(sum, count));
      }
    }
    return;
  }
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* frame = src + f * static_cast<size_t>(inChannels) * In::kBytes;
    for (int j = 0; j < outChannels; ++j) store(o++, In::Load(frame + (j % inChannels) * In::kBytes));
  }
}

}  // namespace

bool CodingOf(int32_t bits, SampleLayout layout, SampleCoding* out) {
  const bool host = layout == SampleLayout::kHost;
  switch (bits) {
    case 8: *out = host ? SampleCoding::kUnsigned8 : SampleCoding::kSigned8; return true;
    case 16: *out = host ? SampleCoding::kSigned16Little : SampleCoding::kSigned16Big; return true;
    case 24: *out = host ? SampleCoding::kSigned24Little : SampleCoding::kSigned24Big; return true;
    case 32: *out = host ? SampleCoding::kSigned32Little : SampleCoding::kSigned32Big; return true;
    default: return false;
  }
}

bool CodingOfFormat(const SoundFormat& format, SampleLayout layout, SampleCoding* out) {
  if (!HasFloatSamples(format)) return CodingOf(format.iBitsPerSample, layout, out);
  const bool host = layout == SampleLayout::kHost;
  switch (format.iBitsPerSample) {
    case 32: *out = host ? SampleCoding::kFloat32Little : SampleCoding::kFloat32Big; return true;
    case 64: *out = host ? SampleCoding::kFloat64Little : SampleCoding::kFloat64Big; return true;
    default: return false;
  }
}

int BytesOf(SampleCoding coding) {
  int bytes = 0;
  WithCoding(coding, [&](auto u) { bytes = decltype(u)::kBytes; });
  return bytes;
}

int BitsOf(SampleCoding coding) { return 8 * BytesOf(coding); }

bool IsFloat(SampleCoding coding) {
  bool floating = false;
  WithCoding(coding, [&](auto u) { floating = decltype(u)::kFloat; });
  return floating;
}

uint8_t SilenceByte(SampleCoding coding) { return coding == SampleCoding::kUnsigned8 ? 0x80 : 0x00; }

bool RecodesInPlace(SampleCoding in, SampleCoding out) {
  return BytesOf(in) == BytesOf(out) && IsFloat(in) == IsFloat(out);
}

size_t ConvertFrames(SampleCoding in, SampleCoding out, const uint8_t* src, size_t frames, int inChannels,
                     int outChannels, uint8_t* dst) {
  size_t clipped = 0;
  WithCoding(in, [&](auto i) {
    WithCoding(out, [&](auto o) {
      using I = decltype(i);
      using O = decltype(o);
      if constexpr (I::kNarrow && O::kNarrow) {
        MapFrames<I>(src, frames, inChannels, outChannels,
                     [dst, &clipped](size_t k, int v) { clipped += O::Store(dst + k * O::kBytes, v); });
      } else {
        MapFrames<AtFullScale<I>>(src, frames, inChannels, outChannels, [dst, &clipped](size_t k, double v) {
          clipped += O::StoreUnit(dst + k * O::kBytes, v);
        });
      }
    });
  });
  return clipped;
}

void FramesToFloats(SampleCoding in, const uint8_t* src, size_t frames, int inChannels, int outChannels, float* dst) {
  WithCoding(in, [&](auto i) {
    using I = decltype(i);
    if constexpr (I::kNarrow) {
      MapFrames<I>(src, frames, inChannels, outChannels,
                   [dst](size_t k, int v) { dst[k] = static_cast<float>(v) * (1.0f / 32768); });
    } else {
      MapFrames<AtFullScale<I>>(src, frames, inChannels, outChannels,
                                [dst](size_t k, double v) { dst[k] = static_cast<float>(v); });
    }
  });
}

size_t FloatsToSamples(const float* src, size_t samples, SampleCoding out, uint8_t* dst) {
  size_t clipped = 0;
  WithCoding(out, [&](auto o) {
    using O = decltype(o);
    for (size_t i = 0; i < samples; ++i) clipped += O::StoreUnit(dst + i * O::kBytes, src[i]);
  });
  return clipped;
}

void RecodeInPlace(SampleCoding in, SampleCoding out, uint8_t* data, size_t samples) {
  if (in == out) return;
  const int bytes = BytesOf(in);
  if (bytes == 1) {
    // Signed and unsigned 8-bit differ in the top bit only.
    for (size_t i = 0; i < samples; ++i) data[i] ^= 0x80;
    return;
  }
  if (bytes == 2) {
    // Whole samples, turned by 8 bits: the loop compiles to vector shifts.
    for (size_t i = 0; i < samples; ++i) {
      uint16_t v;
      std::memcpy(&v, data + 2 * i, sizeof v);
      v = static_cast<uint16_t>(v << 8 | v >> 8);
      std::memcpy(data + 2 * i, &v, sizeof v);
    }
    return;
  }
  for (size_t i = 0; i < samples; ++i) {
    uint8_t* p = data + i * static_cast<size_t>(bytes);
    for (int a = 0, b = bytes - 1; a < b; ++a, --b) {
      const uint8_t t = p[a];
      p[a] = p[b];
      p[b] = t;
    }
  }
}

}  // namespace minihost
