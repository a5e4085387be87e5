// The export converter's fixture: sound of a given shape converted by the host's sound
// services with the options a test names, and 16-bit samples as bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/minihost/host_fixture.h"

struct Options {
  bool compressor = false;
  ClassId compressorId = NullId;
  int32_t rate = 0;  // 0: key left out
  int32_t channels = 0;
  int32_t bits = 0;
  int32_t dither = 0;  // 0: key left out
  int32_t gain = 0;    // millionths of a dB; 0: key left out
  bool norm = false;   // the norm key given, at normLevel millionths of a dB
  int32_t normLevel = 0;
};

class ExportConverterTest : public HostTest {
 protected:
  HostRef<IQelSoundServices> sound = Sound();

  HostRef<IQelValueDict> MakeOptions(const Options& o) {
    HostRef<IQelValueDict> d = Dict();
    if (o.compressor) {
      EXPECT_EQ(d->Put(kDictId, &o.compressorId, 16, "PrefCompressor"), kOk);
    }
    if (o.rate != 0) {
      EXPECT_EQ(d->Put(kDictInteger, &o.rate, 4, "PrefFrameRate"), kOk);
    }
    if (o.channels != 0) {
      EXPECT_EQ(d->Put(kDictInteger, &o.channels, 4, "PrefNumChannels"), kOk);
    }
    if (o.bits != 0) {
      EXPECT_EQ(d->Put(kDictInteger, &o.bits, 4, "PrefBitsSample"), kOk);
    }
    if (o.dither != 0) {
      EXPECT_EQ(d->Put(kDictInteger, &o.dither, 4, "MiniHost_Dither"), kOk);
    }
    if (o.gain != 0) {
      EXPECT_EQ(d->Put(kDictInteger, &o.gain, 4, "MiniHost_Gain"), kOk);
    }
    if (o.norm) {
      EXPECT_EQ(d->Put(kDictInteger, &o.normLevel, 4, "MiniHost_Norm"), kOk);
    }
    return d;
  }

  // Sound as data bytes with its record: AU layout when au, else the host's.
  QelResult Convert(const std::vector<uint8_t>& data, int32_t bits, int32_t channels, int32_t rate, bool au,
                    const Options& o, SoundFormat* out, std::vector<uint8_t>* delivered, uint32_t chunk = 4096) {
    SoundFormat f = au ? SoundFormat{} : minihost::MakeHostPcmFormat(rate, channels, bits, 0);
    f.iDataSize = static_cast<int32_t>(data.size());
    f.iBitsPerSample = bits;
    f.iNumChannels = channels;
    f.iFrameRate = rate;
    if (au) f.SampleType = AuClassId;
    // Called last, so that the derived fields follow the size and shape just set and not the zero
    // size the host record was made with.
    minihost::FillDerivedFields(&f);
    HostRef<IQelByteStream> source = MemoryStream(data);
    HostRef<IQelValueDict> options = MakeOptions(o);
    HostRef<IQelByteStream> converter;
    *out = f;
    // The same record goes in as the source's format and comes back as the converted one. A
    // refusal returns here and leaves *delivered as it was.
    if (QelResult r = sound->NewExportConverter(out, source.get(), &AuClassId, options.get(), out, converter.Out()))
      return r;
    QelResult last = kOk;
    *delivered = ReadAll(converter.get(), chunk, &last);
    EXPECT_EQ(last, ErrEndOfData);
    return kOk;
  }
};

inline std::vector<uint8_t> Big16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    // Through uint16_t, so that the shift sees the plain bit pattern: -2 is 0xFFFE and gives 0xFF,
    // then 0xFE.
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    out.push_back(static_cast<uint8_t>(s));
  }
  return out;
}

inline std::vector<uint8_t> Little16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}
