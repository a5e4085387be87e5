#include "cli/session/au_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "cli/files/paths.h"
#include "cli/session/au_encodings.h"
#include "cli/session/compressor_names.h"
#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_context.h"
#include "minihost/streams/readable_file.h"

namespace {

struct RawHeader {
  uint8_t bytes[minihost::kAuHeaderBytes] = {};
  uint32_t length = 0;  // bytes the file gave, up to 24

  minihost::AuHeaderWords Words() const { return minihost::ReadAuHeader(bytes); }
};

RawHeader ReadRawHeader(IQelByteStream* stream) {
  RawHeader header;
  if (Failed(stream->SetPosition(0))) return header;
  while (header.length < sizeof header.bytes) {
    uint32_t got = 0;
    if (Failed(stream->Read(header.bytes + header.length, sizeof header.bytes - header.length, &got)) || got == 0)
      break;
    header.length += got;
  }
  return header;
}

// Turns the module's refusal of a whole header into what a user can act on.
ImportRefusal ParseRefusal(Session& session, QelResult r, const uint8_t* bytes) {
  const minihost::AuHeaderWords words = minihost::ReadAuHeader(bytes);
  if (words.magic != minihost::kAuFileMagic)
    return {"not an AU file: it begins with " + HexBytes(bytes, 4) + ", not \".snd\"", ErrBadFileFormat};
  if (!HostDecodes(session, static_cast<int32_t>(words.encoding)))
    return {"its encoding, " + std::to_string(words.encoding) + " (" + minihost::AuEncodingName(words.encoding) +
                "), is not one this host decodes; it decodes " + DescribeAuEncodings(DecodedAuEncodings(session)),
            r};
  return {"cannot read the AU header", r};
}

// The header's own words, unsigned as the file holds them: a rate of 0xFFFFFFFF is
// 4294967295, not -1.
ImportRefusal ShapeRefusal(const SoundFormat& format, const minihost::AuHeaderWords& words) {
  if (format.iNumChannels <= 0)
    return {std::to_string(words.channels) + " channels: a sound needs from 1 to 2147483647", ErrBadFileFormat};
  if (format.iFrameRate <= 0)
    return {"sample rate " + std::to_string(words.sampleRate) + " is not a rate (1 to 2147483647 Hz)",
            ErrBadFileFormat};
  return {};
}

// Where the data lies against the file. A header that gives more data than the file
// holds (a file cut short) is read as far as it goes, as sox and libsndfile read it,
// unless --strict refuses it.
ImportRefusal PlacementRefusal(const SoundFormat& format, bool unknownSize, int64_t fileSize, bool strict) {
  const int64_t offset = static_cast<uint32_t>(format.iDataOffset);  // the header's word, unsigned
  if (offset < static_cast<int64_t>(minihost::kAuHeaderBytes))
    return {"data offset " + std::to_string(offset) + " lies inside the 24-byte header", ErrBadFileFormat};
  if (offset > fileSize)
    return {"data offset " + std::to_string(offset) + " lies beyond the end of the file (" + std::to_string(fileSize) +
                " bytes)",
            ErrBadFileFormat};
  if (unknownSize) return {};
  const int64_t size = format.iDataSize;
  if (size < 0)
    return {"data size " + std::to_string(static_cast<uint32_t>(size)) + " is not a size", ErrBadFileFormat};
  const int64_t available = fileSize - offset;
  if (size > available && strict)
    return {"the header gives " + std::to_string(size) + " data bytes, but the file holds only " +
                std::to_string(available) + " after the header (--strict refuses a file cut short)",
            ErrEndOfData};
  return {};
}

// The decoder the header names must take the sound's shape (the ADPCM decoders take
// mono only), as it is asked when the import sets it up.
ImportRefusal DecoderRefusal(Session& session, const SoundFormat& format) {
  if (IsNullId(format.Compressor)) return {};
  HostRef<IQelSoundDecompress> decoder;
  HostRef<IQelValueDict> dict;
  HostRef<IQelSoundServices> sound;
  minihost::HostContext& context = session.context();
  if (Failed(context.CreateInstance(format.Compressor, IID_IQelSoundDecompress, decoder.OutVoid())) ||
      Failed(context.CreateInstance(SoundServicesClassId, IID_IQelSoundServices, sound.OutVoid())) ||
      Failed(sound->NewDictFromFormat(&format, dict.Out())))
    return {};  // what cannot be asked is left to the import itself
  const QelResult r = decoder->CheckFormat(dict.get());
  if (!Failed(r)) return {};
  return {"the " + CompressorName(session, format.Compressor) + " decoder cannot decode " +
              std::to_string(format.iNumChannels) + (format.iNumChannels == 1 ? " channel" : " channels") + " at " +
              std::to_string(format.iFrameRate) + " Hz",
          r};
}

// Sets how much of the data the file holds, and what the header says of it.
void MeasureData(AuInput& input) {
  const int64_t available = input.fileSize - static_cast<uint32_t>(input.format.iDataOffset);
  if (input.unknownSize) {
    input.dataBytes = available;
    return;
  }
  input.declaredBytes = input.format.iDataSize;
  input.dataBytes = std::min<int64_t>(input.declaredBytes, available);
  input.uncountedBytes = input.declaredBytes == 0 ? available : 0;
}

// The bytes of data an import reads from a file cut short: whole frames, where the
// encoding's frames are whole bytes.
int64_t BytesImported(const AuInput& input) {
  const minihost::AuEncoding* encoding = minihost::FindAuEncoding(input.encoding);
  if (!encoding || encoding->bitsPerSample <= 0 || std::fmod(encoding->bitsPerSample, 8) != 0) return input.dataBytes;
  const int64_t frameBytes = static_cast<int64_t>(encoding->bitsPerSample / 8) * input.format.iNumChannels;
  return frameBytes > 0 ? input.dataBytes / frameBytes * frameBytes : input.dataBytes;
}

}  // namespace

ImportRefusal FindImportRefusal(Session& session, const uint8_t* header, QelResult parsed, const SoundFormat& format,
                                int64_t fileSize, bool decoding) {
  if (Failed(parsed)) return ParseRefusal(session, parsed, header);
  const minihost::AuHeaderWords words = minihost::ReadAuHeader(header);
  const bool unknownSize = words.dataSize == minihost::kAuUnknownDataSize;
  if (ImportRefusal r = ShapeRefusal(format, words)) return r;
  if (ImportRefusal r = PlacementRefusal(format, unknownSize, fileSize, session.options().strict)) return r;
  return decoding ? DecoderRefusal(session, format) : ImportRefusal{};
}

std::vector<uint8_t> ReadFileStart(minihost::ReadableFile& file, size_t count) {
  std::vector<uint8_t> bytes(count);
  size_t have = 0;
  for (size_t got = 1; have < count && got > 0;) {
    int error = 0;
    if (!file.ReadAt(static_cast<int64_t>(have), bytes.data() + have, count - have, &got, &error)) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

std::vector<uint8_t> ReadDeviceStart(minihost::ReadableFile& file, size_t count) {
  return file.isDevice() ? ReadFileStart(file, count) : std::vector<uint8_t>();
}

bool HasAuMagic(minihost::ReadableFile& file) {
  const std::vector<uint8_t> magic = ReadFileStart(file, 4);
  return magic.size() == 4 && minihost::LoadAuWord(magic.data()) == minihost::kAuFileMagic;
}

AuInput InspectAuFile(Session& session, const std::string& path, bool decoding) {
  AuInput input;
  input.path = path;
  std::memset(&input.format, 0, sizeof input.format);
  HostRef<IQelByteStream> stream = session.OpenForReading(path);
  int32_t end = 0;
  Check(stream->GetEnd(&end), path, "cannot find the file's size");
  input.fileSize = end;

  QelResult parsed;
  {
    HostRef<IQelStreamReader> reader = session.NewAu<IQelStreamReader>();
    parsed = reader->ParseHeader(stream.get(), nullptr, &input.format);
  }
  RawHeader raw = ReadRawHeader(stream.get());
  if (raw.length < sizeof raw.bytes) {
    const std::vector<uint8_t> device = ReadDeviceStart(*session.Input(path).file, sizeof raw.bytes);
    if (device.size() > raw.length) {
      std::memcpy(raw.bytes, device.data(), device.size());
      raw.length = static_cast<uint32_t>(device.size());
    }
  }
  // A parse from fewer than 24 bytes is no parse, whatever the module answered.
  if (raw.length < sizeof raw.bytes)
    throw CommandError(path,
                       "too short for an AU header: " + std::to_string(raw.length) + " bytes, the header alone is 24",
                       Failed(parsed) ? parsed : ErrEndOfData);
  if (ImportRefusal r = FindImportRefusal(session, raw.bytes, parsed, input.format, input.fileSize, decoding))
    throw CommandError(path, r.reason, r.code);
  input.encoding = static_cast<int32_t>(raw.Words().encoding);
  input.unknownSize = raw.Words().dataSize == minihost::kAuUnknownDataSize;
  MeasureData(input);
  if (input.Truncated())
    session.Warn(path, "the header gives " + std::to_string(input.declaredBytes) + " data bytes, the file holds " +
                           std::to_string(input.dataBytes) + "; importing " + std::to_string(BytesImported(input)));
  // A recording whose header was never finished (a size of 0 written at its start)
  // holds sound the header does not count; the module reads what the header says.
  if (input.uncountedBytes > 0)
    session.Warn(path, "the header gives 0 data bytes, the file holds " + std::to_string(input.uncountedBytes) +
                           " bytes after it that the header does not count; importing none");
  return input;
}
