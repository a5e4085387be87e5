#include "au/au_header.h"

#include <cstring>

#include "au/au_format.h"
#include "frame/create_host_object.h"
#include "frame/derived_fields.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

// One big-endian header word. A read that succeeds with fewer than 4 bytes has met the
// end of the data the stream holds, the same as a read that fails there.
QelResult ReadHeaderWord(IQelByteStream* stream, uint32_t* wordOut) {
  uint8_t bytes[4];
  uint32_t done = 0;
  const QelResult result = stream->Read(bytes, sizeof bytes, &done);
  if (Failed(result)) return result;
  if (done < sizeof bytes) return ErrEndOfData;
  *wordOut = LoadBigEndian32(bytes);
  return kOk;
}

// All six words in file order, or the first read failure.
QelResult ReadHeaderWords(IQelByteStream* stream, AuHeader* header) {
  uint32_t words[kAuHeaderWords];
  for (uint32_t& word : words) {
    const QelResult result = ReadHeaderWord(stream, &word);
    if (Failed(result)) return result;
  }
  header->magic = words[0];
  header->dataOffset = static_cast<int32_t>(words[1]);
  header->dataSize = static_cast<int32_t>(words[2]);
  header->encoding = static_cast<int32_t>(words[3]);
  header->sampleRate = static_cast<int32_t>(words[4]);
  header->channels = static_cast<int32_t>(words[5]);
  return kOk;
}

bool IsLinearEncoding(int32_t encoding) { return encoding == kAuEncodingLinear8 || encoding == kAuEncodingLinear16; }

// The host names the compressor registered for a coded encoding; it is written
// straight into the record's Compressor.
QelResult LookUpCompressor(IQelHostServices* hostServices, int32_t encoding, SoundFormat* format) {
  HostRef<IQelSoundServices> sound;
  const QelResult created = CreateHostObject(hostServices, SoundServicesClassId, &sound);
  if (Failed(created)) return created;
  const QelResult looked = sound->LookupCompressorId(0, encoding, format, &format->Compressor);
  return Failed(looked) ? looked : kOk;
}

}  // namespace

void FillFormatFromHeader(const AuHeader& header, SoundFormat* format) {
  // Every encoding but 16-bit linear is taken as 8 bits per sample, coded ones included.
  format->iBitsPerSample = header.encoding == kAuEncodingLinear16 ? 16 : 8;
  format->iDataOffset = header.dataOffset;
  format->iDataSize = header.dataSize;
  format->iFrameRate = header.sampleRate;
  format->iNumChannels = header.channels;
  std::memset(format->iReserved, 0, sizeof format->iReserved);
  ComputeDerivedFields(format);
  format->Compressor = NullId;
  format->SampleType = AuClassId;
}

QelResult ParseAuHeader(IQelByteStream* stream, IQelHostServices* hostServices, SoundFormat* format) {
  stream->AddRef();
  HostRef<IQelByteStream> hold(stream);

  AuHeader header;
  const QelResult read = ReadHeaderWords(stream, &header);
  if (Failed(read)) return read;
  // Checked only once all 24 bytes are in, so a short file fails as a short read.
  if (header.magic != kAuMagic) return ErrBadFileFormat;

  FillFormatFromHeader(header, format);
  if (IsLinearEncoding(header.encoding)) return kOk;
  return LookUpCompressor(hostServices, header.encoding, format);
}
