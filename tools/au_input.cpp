/*
 * Examines an AU file before any conversion and turns what is wrong with it into a message for the
 * user. InspectAuFile lets the module parse the header, then reads the same 24 bytes itself,
 * because the parse result alone does not explain a refusal. The channel count, sample rate and
 * data range are checked after that, so an AuInput that is returned has a data range lying within
 * the file. HasAuMagic is a separate quick test that needs no session.
 */
#include "tools/au_input.h"

#include <cstdio>
#include <cstring>

#include "au/au_format.h"
#include "tools/command_error.h"
#include "tools/session.h"

namespace {

// All ones in the size word means the length was not recorded; the data then runs to the end of
// the file.
constexpr uint32_t kUnknownDataSize = 0xFFFFFFFFu;

struct RawHeader {
  // Zeroed, so words beyond a short read come out as 0 rather than as random values.
  uint8_t bytes[kAuHeaderSize] = {};
  uint32_t length = 0;  // bytes the file gave, up to 24

  // Index 0 to 5; Word(3) loads the encoding from bytes 12 to 15.
  uint32_t Word(int index) const { return LoadBigEndian32(bytes + 4 * index); }
};

// Reports no error of its own: a failed seek or read just leaves length below 24, which the caller
// must check.
RawHeader ReadRawHeader(IQelByteStream* stream) {
  RawHeader header;
  if (Failed(stream->SetPosition(0))) return header;
  // A stream may deliver fewer bytes than asked for, so reading goes on until the header is full
  // or nothing more comes.
  while (header.length < sizeof header.bytes) {
    uint32_t got = 0;
    if (Failed(stream->Read(header.bytes + header.length, sizeof header.bytes - header.length, &got)) || got == 0)
      break;
    header.length += got;
  }
  return header;
}

std::string HexBytes(const uint8_t* p, uint32_t n) {
  std::string text;
  // Room for a space, two digits and the terminator.
  char byte[4];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", p[i]);
    text += byte;
  }
  return text;
}

// Turns the module's refusal of a header into what a user can act on.
[[noreturn]] void ThrowParseFailure(const std::string& path, QelResult r, const RawHeader& raw, int64_t fileSize) {
  // The length comes first, since the later messages quote header bytes that a short file does not
  // have. The caller may pass the number of bytes actually read as fileSize.
  if (fileSize < kAuHeaderSize)
    throw CommandError(path, "too short for an AU header: " + std::to_string(fileSize) + " bytes, the header alone is 24",
                       r);
  if (r == ErrBadFileFormat)
    throw CommandError(path, "not an AU file: it begins with " + HexBytes(raw.bytes, 4) + ", not \".snd\"", r);
  const int32_t encoding = static_cast<int32_t>(raw.Word(3));
  if (encoding != kAuEncodingLinear8 && encoding != kAuEncodingLinear16)
    throw CommandError(path,
                       "AU encoding " + std::to_string(encoding) + " (" + AuEncodingName(encoding) +
                           ") is not supported: no compressor is registered for it",
                       r);
  throw CommandError(path, "cannot read the AU header", r);
}

void CheckDataLiesInFile(AuInput& input) {
  const SoundFormat& f = input.format;
  const std::string& path = input.path;
  const int64_t offset = f.iDataOffset;
  if (offset < kAuHeaderSize)
    throw CommandError(path, "data offset " + std::to_string(offset) + " lies inside the 24-byte header",
                       ErrBadFileFormat);
  // An offset equal to the file size passes and means a sound with no data.
  if (offset > input.fileSize)
    throw CommandError(path,
                       "data offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                           std::to_string(input.fileSize) + " bytes)",
                       ErrBadFileFormat);
  const int64_t available = input.fileSize - offset;
  // This must come before the sign check: the all-ones marker is -1 as a signed 32-bit number and
  // would be refused there.
  if (input.unknownSize) {
    input.dataBytes = available;
    return;
  }
  const int64_t size = f.iDataSize;
  // The cast back to unsigned shows the number as the header stores it, for instance 2147483648
  // instead of -2147483648.
  if (size < 0)
    throw CommandError(path, "data size " + std::to_string(static_cast<uint32_t>(size)) + " is not a size",
                       ErrBadFileFormat);
  // Bytes after the data are allowed. In a 1000-byte file with offset 24, a size of 900 is
  // accepted and 977 is not.
  if (size > available)
    throw CommandError(path,
                       "the header gives " + std::to_string(size) + " data bytes, but the file holds only " +
                           std::to_string(available) + " after the header",
                       ErrEndOfData);
  input.dataBytes = size;
}

void CheckShape(const AuInput& input) {
  const SoundFormat& f = input.format;
  if (f.iNumChannels <= 0)
    throw CommandError(input.path, std::to_string(f.iNumChannels) + " channels: a sound needs at least one",
                       ErrBadFileFormat);
  if (f.iFrameRate <= 0)
    throw CommandError(input.path, "sample rate " + std::to_string(f.iFrameRate) + " is not a rate",
                       ErrBadFileFormat);
}

}  // namespace

// Names are for messages only; having one does not mean the encoding can be read. Numbers in the
// gaps, such as 9 or 22, give "unknown".
const char* AuEncodingName(int32_t encoding) {
  switch (encoding) {
    case 1: return "8-bit G.711 mu-law";
    case 2: return "8-bit linear PCM";
    case 3: return "16-bit linear PCM";
    case 4: return "24-bit linear PCM";
    case 5: return "32-bit linear PCM";
    case 6: return "32-bit IEEE float";
    case 7: return "64-bit IEEE float";
    case 8: return "fragmented sample data";
    case 10: return "DSP program";
    case 11: return "8-bit fixed point";
    case 12: return "16-bit fixed point";
    case 13: return "24-bit fixed point";
    case 14: return "32-bit fixed point";
    case 18: return "16-bit linear with emphasis";
    case 19: return "16-bit linear compressed";
    case 20: return "16-bit linear with emphasis and compression";
    case 21: return "music kit DSP commands";
    case 23: return "4-bit G.721 ADPCM";
    case 24: return "G.722 ADPCM";
    case 25: return "3-bit G.723 ADPCM";
    case 26: return "5-bit G.723 ADPCM";
    case 27: return "8-bit G.711 A-law";
    default: return "unknown";
  }
}

// A file that cannot be opened or has fewer than 4 bytes gives false, not an error.
bool HasAuMagic(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t magic[4] = {};
  const bool au = std::fread(magic, 1, sizeof magic, f) == sizeof magic && LoadBigEndian32(magic) == kAuMagic;
  std::fclose(f);
  return au;
}

AuInput InspectAuFile(Session& session, const std::string& path) {
  AuInput input;
  input.path = path;
  // Fields that the parser leaves alone are then 0, which the checks below can judge.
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
  // Parsing has moved the stream, so the raw read starts by seeking back to 0.
  const RawHeader raw = ReadRawHeader(stream.get());
  // A parse from fewer than 24 bytes is no parse, whatever the module answered.
  if (raw.length < sizeof raw.bytes) ThrowParseFailure(path, Failed(parsed) ? parsed : ErrEndOfData, raw, raw.length);
  if (Failed(parsed)) ThrowParseFailure(path, parsed, raw, input.fileSize);
  input.encoding = static_cast<int32_t>(raw.Word(3));
  input.unknownSize = raw.Word(2) == kUnknownDataSize;
  CheckShape(input);
  CheckDataLiesInFile(input);
  return input;
}
