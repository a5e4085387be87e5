// A host with its sound services, for the tests of the host's codecs: the record the
// module's AU reader makes of a coded file (8 bits whatever the encoding, and the
// compressor the host registered for it), and such data decoded through the services.
#pragma once

#include <cstring>

#include "tests/minihost/host_fixture.h"

class CodedSoundTest : public HostTest {
 protected:
  HostRef<IQelSoundServices> sound = Sound();

  SoundFormat ParsedAuRecord(int32_t code, int32_t size, int32_t channels, int32_t rate) {
    SoundFormat f;
    std::memset(&f, 0, sizeof f);
    f.iDataSize = size;
    f.iBitsPerSample = 8;
    f.iNumChannels = channels;
    f.iFrameRate = rate;
    f.SampleType = AuClassId;
    minihost::FillDerivedFields(&f);
    EXPECT_EQ(sound->LookupCompressorId(0, code, &f, &f.Compressor), kOk);
    return f;
  }

  // data as the file holds it, decoded by the compressor of code; *out the decoded format.
  QelResult DecodeAu(int32_t code, int32_t rate, const std::vector<uint8_t>& data, int32_t channels, SoundFormat* out,
                     HostRef<IQelByteStream>* stream) {
    source_ = MemoryStream(data);
    SoundFormat f = ParsedAuRecord(code, static_cast<int32_t>(data.size()), channels, rate);
    *out = f;
    return sound->NewDecodingStream(&f.Compressor, &f, source_.get(), 0, out, stream->Out());
  }

  HostRef<IQelByteStream> source_;  // the coded data of the last DecodeAu
};
