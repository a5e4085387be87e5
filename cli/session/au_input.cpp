#include "cli/session/au_input.h"

#include <cstdio>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "cli/files/platform.h"
#include "cli/session/au_encodings.h"
#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"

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

// Turns the module's refusal of a header into what a user can act on. length is the
// bytes the file gave (a device may give more than its size says).
[[noreturn]] void ThrowParseFailure(Session& session, const std::string& path, QelResult r, const RawHeader& raw) {
  if (raw.length < sizeof raw.bytes)
    throw CommandError(
        path, "too short for an AU header: " + std::to_string(raw.length) + " bytes, the header alone is 24", r);
  if (raw.Words().magic != minihost::kAuFileMagic)
    throw CommandError(path, "not an AU file: it begins with " + HexBytes(raw.bytes, 4) + ", not \".snd\"",
                       ErrBadFileFormat);
  const uint32_t encoding = raw.Words().encoding;
  if (!HostDecodes(session, static_cast<int32_t>(encoding)))
    throw CommandError(path,
                       "its encoding, " + std::to_string(encoding) + " (" + minihost::AuEncodingName(encoding) +
                           "), is not one this host decodes; it decodes " +
                           DescribeAuEncodings(DecodedAuEncodings(session)),
                       r);
  throw CommandError(path, "cannot read the AU header", r);
}

// A header that gives more data than the file holds: the file was cut short. As sox
// and libsndfile do, what it holds is read (--strict refuses it).
void CheckDataLiesInFile(AuInput& input, bool strict) {
  const SoundFormat& f = input.format;
  const std::string& path = input.path;
  const int64_t offset = static_cast<uint32_t>(f.iDataOffset);  // the header's word, unsigned
  if (offset < static_cast<int64_t>(minihost::kAuHeaderBytes))
    throw CommandError(path, "data offset " + std::to_string(offset) + " lies inside the 24-byte header",
                       ErrBadFileFormat);
  if (offset > input.fileSize)
    throw CommandError(path,
                       "data offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                           std::to_string(input.fileSize) + " bytes)",
                       ErrBadFileFormat);
  const int64_t available = input.fileSize - offset;
  if (input.unknownSize) {
    input.dataBytes = available;
    return;
  }
  const int64_t size = f.iDataSize;
  if (size < 0)
    throw CommandError(path, "data size " + std::to_string(static_cast<uint32_t>(size)) + " is not a size",
                       ErrBadFileFormat);
  if (size > available) {
    if (strict)
      throw CommandError(path,
                         "the header gives " + std::to_string(size) + " data bytes, but the file holds only " +
                             std::to_string(available) + " after the header (--strict refuses a file cut short)",
                         ErrEndOfData);
    input.declaredBytes = size;
    input.dataBytes = available;
    return;
  }
  input.declaredBytes = size;
  input.dataBytes = size;
}

// The header's own words, unsigned as the file holds them: a rate of 0xFFFFFFFF is
// 4294967295, not -1.
void CheckShape(const AuInput& input, const RawHeader& raw) {
  if (input.format.iNumChannels <= 0)
    throw CommandError(input.path,
                       std::to_string(raw.Words().channels) + " channels: a sound needs from 1 to 2147483647",
                       ErrBadFileFormat);
  if (input.format.iFrameRate <= 0)
    throw CommandError(input.path,
                       "sample rate " + std::to_string(raw.Words().sampleRate) + " is not a rate (1 to 2147483647 Hz)",
                       ErrBadFileFormat);
}

}  // namespace

std::vector<uint8_t> ReadDeviceStart(const std::string& path, size_t count) {
  if (!IsCharacterDevice(path)) return {};
  std::vector<uint8_t> bytes(count);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}

bool HasAuMagic(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t magic[4] = {};
  const bool au =
      std::fread(magic, 1, sizeof magic, f) == sizeof magic && minihost::LoadAuWord(magic) == minihost::kAuFileMagic;
  std::fclose(f);
  return au;
}

AuInput InspectAuFile(Session& session, const std::string& path) {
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
    const std::vector<uint8_t> device = ReadDeviceStart(path, sizeof raw.bytes);
    if (device.size() > raw.length) {
      std::memcpy(raw.bytes, device.data(), device.size());
      raw.length = static_cast<uint32_t>(device.size());
    }
  }
  // A parse from fewer than 24 bytes is no parse, whatever the module answered.
  if (raw.length < sizeof raw.bytes) ThrowParseFailure(session, path, Failed(parsed) ? parsed : ErrEndOfData, raw);
  if (Failed(parsed)) ThrowParseFailure(session, path, parsed, raw);
  input.encoding = static_cast<int32_t>(raw.Words().encoding);
  input.unknownSize = raw.Words().dataSize == minihost::kAuUnknownDataSize;
  CheckShape(input, raw);
  CheckDataLiesInFile(input, session.options().strict);
  if (input.Truncated())
    session.Warn(path, "the header gives " + std::to_string(input.declaredBytes) + " data bytes, the file holds " +
                           std::to_string(input.dataBytes) + "; importing " + std::to_string(input.dataBytes));
  return input;
}
