/*
 * Gathers a report on an AU file, damaged or not: once a whole header with the right magic is
 * read, problems in the file become fields of the result, not exceptions. ReadAuFileInfo picks a
 * stream, reads the header words itself, derives the sizes and then the duration from them, and
 * afterwards has the module parse the same stream. The two readings are compared, and import's
 * checks are run on them. These steps share one stream, so each sets its position back to 0 before
 * reading.
 */
#include "cli/session/au_file_info.h"

#include <algorithm>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "cli/files/input_files.h"
#include "cli/session/au_encodings.h"
#include "cli/session/au_input.h"
#include "cli/session/compressor_names.h"
#include "cli/session/session.h"
#include "minihost/format/au_file_format.h"
#include "minihost/streams/memory_byte_stream.h"
#include "minihost/streams/readable_file.h"

namespace {

constexpr int64_t kHeaderBytes = static_cast<int64_t>(minihost::kAuHeaderBytes);
// An annotation is shown up to this many bytes; the header can set aside gigabytes.
constexpr int64_t kAnnotationShown = int64_t{64} * 1024;

// Reads up to count bytes from the stream's start; the bytes the file gave.
std::vector<uint8_t> ReadStart(IQelByteStream* stream, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  size_t have = 0;
  if (Failed(stream->SetPosition(0))) return {};
  // One Read may give fewer bytes than asked, so the loop goes on until the buffer is full, a read
  // fails or nothing comes; callers judge by the result's size.
  while (have < bytes.size()) {
    uint32_t got = 0;
    if (Failed(stream->Read(bytes.data() + have, static_cast<uint32_t>(bytes.size() - have), &got)) || got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return bytes;
}

// Where the data the header describes lies against the file's end: what the header
// promises past it is missing.
void MeasureData(AuFileInfo& info) {
  const int64_t offset = info.header.dataOffset;
  // With offset 32, a size word of 1000 and a 532-byte file, annotationSize is 8, dataBytes 1000
  // and missingBytes 32 + 1000 - 532 = 500. With an unknown size, dataBytes is the 500 bytes
  // present and nothing is missing.
  info.annotationSize = std::max<int64_t>(0, offset - kHeaderBytes);
  info.dataBytes = info.unknownSize ? std::max<int64_t>(0, info.fileSize - offset) : info.header.dataSize;
  info.missingBytes = std::max<int64_t>(0, offset + info.dataBytes - info.fileSize);
  if (!info.unknownSize && info.header.dataSize == 0)
    info.uncountedBytes = std::max<int64_t>(0, info.fileSize - offset);
}

void MeasureDuration(AuFileInfo& info) {
  const minihost::AuEncoding* encoding = minihost::FindAuEncoding(info.header.encoding);
  if (!encoding || encoding->bitsPerSample <= 0) return;
  info.bitsPerSample = encoding->bitsPerSample;
  if (info.header.channels == 0) return;
  const double frameBits = encoding->bitsPerSample * info.header.channels;
  info.frames = static_cast<int64_t>(static_cast<double>(info.dataBytes) * 8 / frameBits);
  if (info.header.sampleRate > 0) info.duration = static_cast<double>(info.frames) / info.header.sampleRate;
}

void CompareWithParse(AuFileInfo& info) {
  const SoundFormat& f = info.parsed;
  const minihost::AuHeaderWords& w = info.header;
  auto compare = [&info](const char* field, uint32_t word, int32_t parsed) {
    // Widened to 64 bits before comparing: a word of 0xFFFFFFFF counts as 4294967295 and so
    // differs from a parsed -1, though their 32 bits are the same.
    if (static_cast<int64_t>(word) != parsed) info.differences.push_back({field, word, parsed});
  };
  compare("data_offset", w.dataOffset, f.iDataOffset);
  if (!info.unknownSize) compare("data_size", w.dataSize, f.iDataSize);
  compare("sample_rate", w.sampleRate, f.iFrameRate);
  compare("channels", w.channels, f.iNumChannels);
}

// A file past what the host's streams address is not read through them: info needs only
// its header and the start of its annotation, read here into a stream of the host's
// memory. Null for any other file, which the host reads itself.
HostRef<IQelByteStream> StartOfLargeFile(Session& session, const std::string& path, int64_t* size) {
  const std::shared_ptr<minihost::ReadableFile>& file = session.InputOfAnySize(path).file;
  if (file->size() <= InputFiles::kMaxInputBytes) return HostRef<IQelByteStream>();
  const std::vector<uint8_t> start = ReadFileStart(*file, static_cast<size_t>(kHeaderBytes + kAnnotationShown));
  *size = file->size();
  return HostRef<IQelByteStream>(new minihost::MemoryByteStream(session.context(), start.data(), start.size()));
}

}  // namespace

bool AnnotationText(const std::vector<uint8_t>& annotation, std::string* text) {
  // Only trailing zeros count as padding: a zero between characters gives false and leaves text
  // untouched. An empty annotation gives true and an empty text.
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
  int64_t largeSize = 0;
  // Sets largeSize only for a file over the limit, so a value above 0 marks such a file further
  // down.
  HostRef<IQelByteStream> stream = StartOfLargeFile(session, path, &largeSize);
  if (stream) {
    info.fileSize = largeSize;
  } else {
    stream = session.OpenForReading(path);
    int32_t end = 0;
    Check(stream->GetEnd(&end), path, "cannot find the file's size");
    info.fileSize = end;
  }

  std::vector<uint8_t> start = ReadStart(stream.get(), kHeaderBytes);
  if (start.size() < static_cast<size_t>(kHeaderBytes)) {
    std::vector<uint8_t> device = ReadDeviceStart(*session.Input(path).file, kHeaderBytes);
    if (device.size() > start.size()) start = std::move(device);
  }
  if (start.size() < static_cast<size_t>(kHeaderBytes))
    throw CommandError(path,
                       "too short for an AU header: " + std::to_string(start.size()) + " bytes, the header alone is 24",
                       ErrEndOfData);
  info.header = minihost::ReadAuHeader(start.data());
  if (info.header.magic != minihost::kAuFileMagic)
    throw CommandError(path, "not an AU file: it begins with " + HexBytes(start.data(), 4) + ", not \".snd\"",
                       ErrBadFileFormat);
  info.fileSize = std::max<int64_t>(info.fileSize, kHeaderBytes);  // a device that gave a header has one
  info.unknownSize = info.header.dataSize == minihost::kAuUnknownDataSize;
  MeasureData(info);
  MeasureDuration(info);

  // The limit applies to the copy only: annotationSize keeps the header's full figure and can
  // exceed annotation.size().
  const int64_t annotationEnd = kHeaderBytes + std::min(info.annotationSize, kAnnotationShown);
  const std::vector<uint8_t> head = ReadStart(stream.get(), annotationEnd);
  if (head.size() > static_cast<size_t>(kHeaderBytes)) info.annotation.assign(head.begin() + kHeaderBytes, head.end());

  {
    HostRef<IQelStreamReader> reader = session.NewAu<IQelStreamReader>();
    std::memset(&info.parsed, 0, sizeof info.parsed);
    // The reads above moved the position, and the parse has to begin at the header again.
    info.parseResult = stream->SetPosition(0);
    if (!Failed(info.parseResult)) info.parseResult = reader->ParseHeader(stream.get(), nullptr, &info.parsed);
  }
  if (!Failed(info.parseResult)) {
    CompareWithParse(info);
    if (!IsNullId(info.parsed.Compressor)) info.compressor = CompressorName(session, info.parsed.Compressor);
  }
  info.decoded = HostDecodes(session, static_cast<int32_t>(info.header.encoding));
  // A failed parse is passed on too and becomes a reason there; the final true includes the
  // decoder's own check of the format.
  info.importProblem =
      FindImportRefusal(session, start.data(), info.parseResult, info.parsed, info.fileSize, true).reason;
  // import refuses it for its size before it reads anything else.
  if (largeSize > 0)
    info.importProblem = "the file holds " + std::to_string(largeSize) +
                         " bytes, and the host's streams address at most 2^31-1 bytes (2 GiB less one)";
  return info;
}
