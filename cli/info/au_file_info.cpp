/*
 * Reads an AU file's header in two ways, word by word from its bytes and through the module's
 * parser, and records where the two differ. ReadAuFileInfo fills one AuFileInfo in steps whose
 * order matters: the file size and header words come first, MeasureData works out the data bytes
 * from them, and MeasureDuration turns those into frames. One stream serves all the reads, so each
 * of them starts by going back to position 0. A short file or a wrong magic throws, while a
 * refusal by the parser is only recorded.
 */
#include "cli/info/au_file_info.h"

#include <algorithm>
#include <cstring>

#include "au/au_format.h"
#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "cli/session/au_encodings.h"
#include "cli/session/au_input.h"
#include "cli/session/compressor_names.h"
#include "cli/session/session.h"

namespace {

// With this data size in the header, the sound is taken to run to the end of the file.
constexpr uint32_t kUnknownDataSize = 0xFFFFFFFFu;
// An annotation is shown up to this many bytes; the header can set aside gigabytes.
constexpr int64_t kAnnotationShown = 64 * 1024;

// Reads up to count bytes from the stream's start; the bytes the file gave.
std::vector<uint8_t> ReadStart(IQelByteStream* stream, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  size_t have = 0;
  if (Failed(stream->SetPosition(0))) return {};
  // One Read may give less than was asked, so it goes on until the buffer is full. A failure or an
  // empty read ends it, and the bytes read before that are kept.
  while (have < bytes.size()) {
    uint32_t got = 0;
    if (Failed(stream->Read(bytes.data() + have, static_cast<uint32_t>(bytes.size() - have), &got)) || got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

// Needs at least 24 bytes; the caller checks this before the call.
AuHeaderWords WordsOf(const std::vector<uint8_t>& bytes) {
  AuHeaderWords w;
  w.magic = LoadBigEndian32(&bytes[0]);
  w.dataOffset = LoadBigEndian32(&bytes[4]);
  w.dataSize = LoadBigEndian32(&bytes[8]);
  w.encoding = LoadBigEndian32(&bytes[12]);
  w.sampleRate = LoadBigEndian32(&bytes[16]);
  w.channels = LoadBigEndian32(&bytes[20]);
  return w;
}

// Where the data the header describes lies against the file's end: what the header
// promises past it is missing.
void MeasureData(AuFileInfo& info) {
  // 64 bits wide, so that adding the offset and a 32-bit data size cannot overflow.
  const int64_t offset = info.header.dataOffset;
  info.annotationSize = std::max<int64_t>(0, offset - kAuHeaderSize);
  info.dataBytes = info.unknownSize ? std::max<int64_t>(0, info.fileSize - offset) : info.header.dataSize;
  // Offset 24 and data size 1000 in a file of 524 bytes give 500 missing. With an unknown size,
  // bytes are missing only if the offset itself lies past the end.
  info.missingBytes = std::max<int64_t>(0, offset + info.dataBytes - info.fileSize);
}

void MeasureDuration(AuFileInfo& info) {
  const AuEncoding* encoding = FindAuEncoding(static_cast<int32_t>(info.header.encoding));
  // An encoding not in the table leaves the sample size, frames and duration untouched.
  if (!encoding || encoding->bitsPerSample <= 0) return;
  info.bitsPerSample = encoding->bitsPerSample;
  if (info.header.channels == 0) return;
  const double frameBits = encoding->bitsPerSample * info.header.channels;
  // 8000 bytes of 16-bit stereo are 64000 bits at 32 a frame: 2000 frames, or 0.25 s at 8000 Hz.
  // The cast drops a partial last frame.
  info.frames = static_cast<int64_t>(static_cast<double>(info.dataBytes) * 8 / frameBits);
  if (info.header.sampleRate > 0) info.duration = static_cast<double>(info.frames) / info.header.sampleRate;
}

void CompareWithParse(AuFileInfo& info) {
  const SoundFormat& f = info.parsed;
  const AuHeaderWords& w = info.header;
  auto compare = [&info](const char* field, uint32_t word, int32_t parsed) {
    // Compared as 64-bit values, so a word of 2147483648 does not match a parsed -2147483648,
    // though their bits are the same.
    if (static_cast<int64_t>(word) != parsed) info.differences.push_back({field, word, parsed});
  };
  compare("data_offset", w.dataOffset, f.iDataOffset);
  if (!info.unknownSize) compare("data_size", w.dataSize, f.iDataSize);
  compare("sample_rate", w.sampleRate, f.iFrameRate);
  compare("channels", w.channels, f.iNumChannels);
}

}  // namespace

bool AnnotationText(const std::vector<uint8_t>& annotation, std::string* text) {
  // Zeros at the end are padding and are cut off; a zero before other bytes makes the whole
  // annotation not text. An empty or all-zero annotation counts as text and gives an empty string.
  size_t end = annotation.size();
  while (end > 0 && annotation[end - 1] == 0) --end;
  for (size_t i = 0; i < end; ++i) {
    const uint8_t c = annotation[i];
    if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\n' && c != '\r') return false;
  }
  text->assign(annotation.begin(), annotation.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

AuFileInfo ReadAuFileInfo(Session& session, const std::string& path) {
  AuFileInfo info;
  info.path = path;
  HostRef<IQelByteStream> stream = session.OpenForReading(path);
  int32_t end = 0;
  Check(stream->GetEnd(&end), path, "cannot find the file's size");
  info.fileSize = end;

  std::vector<uint8_t> start = ReadStart(stream.get(), kAuHeaderSize);
  // The stream gave less than a header, so the path is read a second way, and that result is used
  // only if it is longer.
  if (start.size() < static_cast<size_t>(kAuHeaderSize)) {
    std::vector<uint8_t> device = ReadDeviceStart(path, kAuHeaderSize);
    if (device.size() > start.size()) start = std::move(device);
  }
  if (start.size() < static_cast<size_t>(kAuHeaderSize))
    throw CommandError(path,
                       "too short for an AU header: " + std::to_string(start.size()) + " bytes, the header alone is 24",
                       ErrEndOfData);
  info.header = WordsOf(start);
  if (info.header.magic != kAuMagic)
    throw CommandError(path, "not an AU file: it begins with " + HexBytes(start.data(), 4) + ", not \".snd\"",
                       ErrBadFileFormat);
  info.fileSize = std::max<int64_t>(info.fileSize, kAuHeaderSize);  // a device that gave a header has one
  info.unknownSize = info.header.dataSize == kUnknownDataSize;
  MeasureData(info);
  MeasureDuration(info);

  // The read starts at the header again, whose 24 bytes are then dropped: a data offset of 40
  // reads 40 bytes and keeps 16.
  const int64_t annotationEnd = kAuHeaderSize + std::min(info.annotationSize, kAnnotationShown);
  const std::vector<uint8_t> head = ReadStart(stream.get(), annotationEnd);
  if (head.size() > static_cast<size_t>(kAuHeaderSize))
    info.annotation.assign(head.begin() + kAuHeaderSize, head.end());

  {
    HostRef<IQelStreamReader> reader = session.NewAu<IQelStreamReader>();
    std::memset(&info.parsed, 0, sizeof info.parsed);
    // The reads above moved the stream, so it goes back to the start for the parser. A failed move
    // is recorded as the parse result.
    info.parseResult = stream->SetPosition(0);
    if (!Failed(info.parseResult)) info.parseResult = reader->ParseHeader(stream.get(), nullptr, &info.parsed);
  }
  if (!Failed(info.parseResult)) {
    CompareWithParse(info);
    if (!IsNullId(info.parsed.Compressor)) info.compressor = CompressorName(session, info.parsed.Compressor);
  }
  info.decoded = HostDecodes(session, static_cast<int32_t>(info.header.encoding));
  return info;
}
