#include "minihost/sndfile/sndfile_sound_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "minihost/host_results.h"
#include "minihost/sndfile/container_length.h"
#include "minihost/sndfile/sndfile_library.h"
#include "minihost/sndfile/stderr_capture.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the host's layout is little-endian; reading straight into the caller's buffer needs a swap here"
#endif

namespace minihost {

namespace {

// Samples decoded per libsndfile call when they pass through scratch memory.
constexpr uint32_t kScratchSamples = 16384;

// The width and kind of the samples delivered for a file: its own where the host has
// them, 16-bit for every other.
void SetDeliveredSamples(const SF_INFO& sf, SndfileInfo* info) {
  info->floating = false;
  switch (sf.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: info->bitsPerSample = 8; return;
    case SF_FORMAT_PCM_24: info->bitsPerSample = 24; return;
    case SF_FORMAT_PCM_32: info->bitsPerSample = 32; return;
    case SF_FORMAT_FLOAT:
      info->bitsPerSample = 32;
      info->floating = true;
      return;
    case SF_FORMAT_DOUBLE:
      info->bitsPerSample = 64;
      info->floating = true;
      return;
    default: info->bitsPerSample = 16; return;
  }
}

// A decoder's line without the level it gives itself ("Warning: ", "Note: "): the
// program says it is a warning.
std::string WithoutLevel(const std::string& line) {
  for (const char* level : {"Warning: ", "warning: ", "Note: ", "Error: "})
    if (line.rfind(level, 0) == 0) return line.substr(std::strlen(level));
  return line;
}

}  // namespace

void DecoderLines::Add(const std::vector<std::string>& more) {
  for (const std::string& line : more)
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

std::vector<std::string> DecoderLines::TakeUntold() {
  std::vector<std::string> untold;
  for (; told < lines.size(); ++told) untold.push_back(WithoutLevel(lines[told]));
  return untold;
}

QelResult SndfileSoundStream::OpenFile(HostContext& context, const std::string& path, SndfileSoundStream** out,
                                       std::string* errorOut) {
  *out = nullptr;
  int error = 0;
  std::shared_ptr<ReadableFile> file = ReadableFile::Open(path, &error);
  if (file == nullptr) {
    *errorOut = std::string("cannot open: ") + std::strerror(error);
    return ReadableFile::OpenFailure(error);
  }
  return OpenReadable(context, std::move(file), out, errorOut);
}

// What libsndfile reads through its virtual I/O, bytes in memory or a file the program
// has open, and the place it has reached in them.
struct SndfileSoundStream::VirtualFile {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::shared_ptr<ReadableFile> file;  // read where bytes is null
  sf_count_t position = 0;

  static VirtualFile& Of(void* user) { return *static_cast<VirtualFile*>(user); }
  static sf_count_t Length(void* user) {
    const VirtualFile& v = Of(user);
    return static_cast<sf_count_t>(v.bytes ? v.bytes->size() : v.file->size());
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    VirtualFile& v = Of(user);
    const sf_count_t base = whence == SEEK_CUR ? v.position : whence == SEEK_END ? Length(user) : 0;
    if (offset < -base || offset > Length(user) - base) return -1;  // no place outside the bytes
    v.position = base + offset;
    return v.position;
  }
  static sf_count_t Read(void* to, sf_count_t count, void* user) {
    VirtualFile& v = Of(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, Length(user) - v.position));
    size_t got = 0;
    if (v.bytes && n > 0) {
      std::memcpy(to, v.bytes->data() + v.position, static_cast<size_t>(n));
      got = static_cast<size_t>(n);
    } else if (n > 0) {
      int error = 0;
      // A failed read is a short one: libsndfile then says the file ended early.
      static_cast<void>(v.file->ReadAt(v.position, to, static_cast<size_t>(n), &got, &error));
    }
    v.position += static_cast<sf_count_t>(got);
    return static_cast<sf_count_t>(got);
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).position; }

  // libsndfile's reading of these bytes from where they stand; null where it refuses.
  SNDFILE* Open(SF_INFO* sf) {
    static SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    return sf_open_virtual(&io, SFM_READ, sf, this);
  }
  // The same bytes, read from their start again.
  std::unique_ptr<VirtualFile> Again() const {
    auto again = std::make_unique<VirtualFile>();
    again->bytes = bytes;
    again->file = file;
    return again;
  }
  ContainerBytes Container() const {
    ContainerBytes container;
    container.size = Length(const_cast<VirtualFile*>(this));
    container.readAt = [this](int64_t offset, uint8_t* to, size_t count) -> size_t {
      if (bytes) {
        if (offset < 0 || offset >= static_cast<int64_t>(bytes->size())) return 0;
        const size_t n = std::min(count, bytes->size() - static_cast<size_t>(offset));
        std::memcpy(to, bytes->data() + offset, n);
        return n;
      }
      size_t got = 0;
      int error = 0;
      return file->ReadAt(offset, to, count, &got, &error) ? got : 0;
    };
    return container;
  }
};

QelResult SndfileSoundStream::OpenReadable(HostContext& context, std::shared_ptr<ReadableFile> file,
                                           SndfileSoundStream** out, std::string* errorOut) {
  auto input = std::make_unique<VirtualFile>();
  input->file = std::move(file);
  return OpenVirtual(context, std::move(input), out, errorOut);
}

QelResult SndfileSoundStream::OpenMemory(HostContext& context, std::shared_ptr<const std::vector<uint8_t>> bytes,
                                         SndfileSoundStream** out, std::string* errorOut) {
  auto memory = std::make_unique<VirtualFile>();
  memory->bytes = std::move(bytes);
  return OpenVirtual(context, std::move(memory), out, errorOut);
}

QelResult SndfileSoundStream::OpenVirtual(HostContext& context, std::unique_ptr<VirtualFile> input,
                                          SndfileSoundStream** out, std::string* errorOut) {
  *out = nullptr;
  SF_INFO sf{};
  std::vector<std::string> lines;
  StderrCapture capture(true);
  SNDFILE* file = input->Open(&sf);
  capture.Finish(&lines);
  return Adopt(context, file, sf, std::move(input), std::move(lines), out, errorOut);
}

QelResult SndfileSoundStream::Adopt(HostContext& context, SNDFILE* file, const SF_INFO& sf,
                                    std::unique_ptr<VirtualFile> input, std::vector<std::string> openLines,
                                    SndfileSoundStream** out, std::string* errorOut) {
  if (!file && VirtualFile::Length(input.get()) == 0) {
    *errorOut = "the file is empty: it holds no header to say what sound it is, and no sound";
    return ErrFormatNotSupported;
  }
  if (!file) {
    // A library the machine could not load is no verdict on the file.
    if (SndfileShortOfResources(errorOut)) return ErrOutOfMemory;
    *errorOut = std::string("not a sound file this host reads: ") + sf_strerror(nullptr);
    return ErrFormatNotSupported;
  }
  // For data without a header libsndfile guesses a raw format from the file's name;
  // a guess is not a reading.
  if ((sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) {
    sf_close(file);
    *errorOut = "not a sound file this host reads: no header libsndfile recognises";
    return ErrFormatNotSupported;
  }
  if (sf.channels <= 0 || sf.samplerate <= 0) {
    sf_close(file);
    *errorOut = "no channels or no frame rate";
    return ErrFormatNotSupported;
  }
  SndfileInfo info;
  info.frames = sf.frames;
  info.frameRate = sf.samplerate;
  info.channels = sf.channels;
  SetDeliveredSamples(sf, &info);
  const int64_t frameBytes = static_cast<int64_t>(sf.channels) * (info.bitsPerSample / 8);
  const int64_t maxFrames = std::numeric_limits<int32_t>::max() / frameBytes;
  const bool mpeg = (sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  if (sf.frames == SF_COUNT_MAX) {
    StderrCapture capture(mpeg);
    const QelResult r = CountFrames(file, sf.channels, maxFrames + 1, &info.frames, errorOut);
    capture.Finish(&openLines);
    if (r) {
      sf_close(file);
      return r;
    }
  }
  if (info.frames >= 0 && info.frames <= maxFrames) CheckLength(*input, sf, &info, &openLines);
  if (info.frames < 0 || info.frames > maxFrames) {
    sf_close(file);
    *errorOut = "too long: " + std::to_string(info.frames) + " frames are more than a sound stream can hold";
    return ErrFileTooLarge;
  }
  auto* stream = new SndfileSoundStream(context, file, info, std::move(input));
  stream->captureReads_ = mpeg;
  stream->decoderLines_->Add(openLines);
  // The decoder's first line, where it says why a file came short, is told in the
  // warning that says so.
  if (!info.damage.empty() && !openLines.empty()) stream->decoderLines_->told = 1;
  *out = stream;
  return kOk;
}

namespace {

// A second reading of a file by libsndfile, apart from the stream's own, closed with it.
struct SecondReading {
  SNDFILE* file = nullptr;
  SF_INFO sf{};
  ~SecondReading() {
    if (file != nullptr) sf_close(file);
  }
};

// The frames that decode from where file stands, up to limit, a block at a time so that
// memory stays flat; *reason is libsndfile's where decoding stopped at an error.
int64_t DecodableFrames(SNDFILE* file, int channels, int64_t limit, std::string* reason) {
  const sf_count_t chunk = std::max<sf_count_t>(1, static_cast<sf_count_t>(kScratchSamples) / channels);
  std::vector<short> block(static_cast<size_t>(chunk) * static_cast<size_t>(channels));
  int64_t frames = 0;
  for (sf_count_t got; frames <= limit && (got = sf_readf_short(file, block.data(), chunk)) > 0;) frames += got;
  if (sf_error(file) != SF_ERR_NO_ERROR) *reason = sf_strerror(file);
  return frames;
}

}  // namespace

void SndfileSoundStream::CheckLength(const VirtualFile& input, const SF_INFO& sf, SndfileInfo* info,
                                     std::vector<std::string>* lines) {
  const int major = sf.format & SF_FORMAT_TYPEMASK;
  const int64_t promised = info->frames;
  const std::string frames = std::to_string(promised);
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF) {
    // libsndfile has shortened the data to what the file holds: its frames decode.
    const DataChunkLength data = WavOrAiffDataLength(input.Container());
    if (data.CutShort())
      info->damage = "the header gives " + std::to_string(data.declared) + " data bytes, the file holds " +
                     std::to_string(data.held) + "; converting the " + frames + " frames they hold";
    return;
  }
  const bool ogg = major == SF_FORMAT_OGG;
  const bool mpeg = major == SF_FORMAT_MPEG;
  if (major != SF_FORMAT_FLAC && !mpeg && !ogg) return;
  if (ogg && OggStreamClosed(input.Container())) return;
  std::unique_ptr<VirtualFile> again = input.Again();
  SecondReading second;
  StderrCapture capture(mpeg);
  second.file = again->Open(&second.sf);
  if (second.file == nullptr) return;  // the stream's own reading will fail as it fails
  // A FLAC file's length is in its header, and its last frame is found by a seek: a
  // file that holds it is whole, with no need to decode it all. An MPEG file's length
  // is the encoder's word or a guess from the file's size: only decoding tells.
  if (major == SF_FORMAT_FLAC) {
    if (promised == 0) return;
    std::vector<short> frame(static_cast<size_t>(sf.channels));
    if (sf_seek(second.file, promised - 1, SEEK_SET) == promised - 1 &&
        sf_readf_short(second.file, frame.data(), 1) == 1)
      return;
    sf_close(second.file);
    again = input.Again();
    second.sf = SF_INFO{};
    second.file = again->Open(&second.sf);
    if (second.file == nullptr) return;
  }
  std::string reason;
  // Counting stops past the frames a stream can hold, as the stream's check then says.
  const int64_t limit =
      std::numeric_limits<int32_t>::max() / (static_cast<int64_t>(info->channels) * (info->bitsPerSample / 8)) + 1;
  const int64_t decoded = DecodableFrames(second.file, sf.channels, limit, &reason);
  capture.Finish(lines);
  if (reason.empty() && !lines->empty()) reason = WithoutLevel(lines->front());
  const std::string because = reason.empty() ? "" : "; the decoder said: " + reason;
  if (ogg) {
    info->frames = decoded;
    info->damage = "the Ogg stream ends without the page that closes it, so the file was cut short; converting the " +
                   std::to_string(decoded) + " frames that decode" + because;
    return;
  }
  // An MPEG file's length without the encoder's count is a guess from its size, above
  // or below what decodes: the frames that decode are its length, and no promise was
  // broken. (libsndfile decodes no more than it guessed.)
  if (decoded >= promised || (mpeg && !MpegStatesItsFrames(input.Container()))) {
    if (mpeg) info->frames = decoded;
    return;
  }
  info->frames = decoded;
  info->damage = "decoded " + std::to_string(decoded) + " of the " + frames + " frames its header promises" + because;
}

// A stream whose header gives no length (a FLAC stream written to a pipe) is decoded
// once to count its frames, a block at a time so that memory stays flat, and read
// again from its start; counting stops past limit frames, more than a stream holds.
QelResult SndfileSoundStream::CountFrames(SNDFILE* file, int channels, int64_t limit, int64_t* framesOut,
                                          std::string* errorOut) {
  const sf_count_t chunk = std::max<sf_count_t>(1, static_cast<sf_count_t>(kScratchSamples) / channels);
  std::vector<short> block(static_cast<size_t>(chunk) * static_cast<size_t>(channels));
  int64_t frames = 0;
  for (sf_count_t got; frames <= limit && (got = sf_readf_short(file, block.data(), chunk)) > 0;) frames += got;
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    *errorOut = std::string("cannot be decoded: ") + sf_strerror(file);
    return ErrFileIo;
  }
  if (sf_seek(file, 0, SEEK_SET) != 0) {
    *errorOut = "gives no length, and cannot be read again from its start to count its frames";
    return ErrFileIo;
  }
  *framesOut = frames;
  return kOk;
}

SndfileSoundStream::SndfileSoundStream(HostContext& context, SNDFILE* file, const SndfileInfo& info,
                                       std::unique_ptr<VirtualFile> input)
    : ReadOnlyStream(context),
      input_(std::move(input)),
      file_(file),
      info_(info),
      bytesPerSample_(static_cast<uint32_t>(info.bitsPerSample / 8)),
      frameBytes_(bytesPerSample_ * static_cast<uint32_t>(info.channels)),
      end_(static_cast<uint32_t>(info.DataSize())),
      splitFrame_(frameBytes_),
      splitAt_(frameBytes_),
      decoderLines_(std::make_shared<DecoderLines>()) {}

void SndfileSoundStream::ShareDecoderLines(const std::shared_ptr<DecoderLines>& lines) {
  if (lines == nullptr || lines == decoderLines_) return;
  // What this stream's opening made the decoder say is not told twice.
  lines->Add(decoderLines_->lines);
  decoderLines_ = lines;
}

SndfileSoundStream::~SndfileSoundStream() { sf_close(file_); }

QelResult SndfileSoundStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  *doneOut = 0;
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (failed_) return Failure();
    if (position_ >= end_) return count == 0 ? kOk : ErrEndOfData;
    *doneOut = ReadSamples(static_cast<uint8_t*>(buffer), std::min(count, end_ - position_));
    if (observer_) observer_(*doneOut);
    // A file shorter than its header said: what came is delivered, and the next read fails.
    return (*doneOut == 0 && count != 0) ? Failure() : kOk;
  });
}

QelResult SndfileSoundStream::Skip(uint32_t count, uint32_t* doneOut) {
  *doneOut = 0;
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (failed_) return Failure();
    *doneOut = Discard(std::min(count, end_ - position_));
    return kOk;
  });
}

QelResult SndfileSoundStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    *posOut = static_cast<int32_t>(position_);
    return kOk;
  });
}

QelResult SndfileSoundStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos < 0 || static_cast<uint32_t>(pos) > end_) return ErrBadParameter;
    const uint32_t frame = static_cast<uint32_t>(pos) / frameBytes_;
    if (sf_seek(file_, frame, SEEK_SET) < 0) {
      failed_ = true;
      return ErrFileIo;
    }
    failed_ = false;
    splitAt_ = frameBytes_;
    position_ = frame * frameBytes_;
    Discard(static_cast<uint32_t>(pos) - position_);
    return failed_ ? ErrFileIo : kOk;
  });
}

QelResult SndfileSoundStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    *endOut = static_cast<int32_t>(end_);
    return kOk;
  });
}

// A read that came short without an error from libsndfile met the file's end before
// the frames it had when it was opened: it shrank, or its header said more than it held.
QelResult SndfileSoundStream::Failure() const {
  return sf_error(file_) == SF_ERR_NO_ERROR ? ErrSourceEndedEarly : ErrFileIo;
}

uint32_t SndfileSoundStream::ReadSamples(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  if (splitAt_ < frameBytes_) {
    const uint32_t n = std::min(count, frameBytes_ - splitAt_);
    std::memcpy(out, splitFrame_.data() + splitAt_, n);
    splitAt_ += n;
    done += n;
  }
  done += ReadFrames(out + done, (count - done) / frameBytes_) * frameBytes_;
  // A read ending inside a frame: the frame's first bytes now, the rest next time.
  if (!failed_ && done < count && position_ + done < end_) {
    if (ReadFrames(splitFrame_.data(), 1) == 1) {
      const uint32_t n = count - done;
      std::memcpy(out + done, splitFrame_.data(), n);
      splitAt_ = n;
      done += n;
    }
  }
  position_ += done;
  return done;
}

uint32_t SndfileSoundStream::ReadFrames(uint8_t* out, uint32_t frames) {
  if (frames == 0 || failed_) return 0;
  StderrCapture capture(captureReads_);
  const uint32_t got = ReadFramesOfWidth(out, frames);
  std::vector<std::string> lines;
  capture.Finish(&lines);
  decoderLines_->Add(lines);
  if (got < frames) {
    failed_ = true;
    // Said for the run's failure, which names the input and not the output it was
    // converted into.
    const uint64_t decoded = position_ / frameBytes_ + got;
    std::string reason = sf_error(file_) != SF_ERR_NO_ERROR ? std::string(sf_strerror(file_))
                         : !lines.empty()                   ? WithoutLevel(lines.front())
                                                            : std::string("the decoder gave no more");
    decoderLines_->stopped = "decoding stopped after " + std::to_string(decoded) + " of its " +
                             std::to_string(info_.frames) + " frames: " + reason;
  }
  return got;
}

uint32_t SndfileSoundStream::ReadFramesOfWidth(uint8_t* out, uint32_t frames) {
  switch (info_.bitsPerSample) {
    case 8:
      // libsndfile widens 8-bit samples to 16 bits by a shift of 8, so the high byte
      // is the sample; plus 128 makes it unsigned.
      return ReadThroughScratch<short>(out, frames, sf_readf_short, [](const short* in, size_t n, uint8_t* to) {
        for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>((in[i] >> 8) + 128);
      });
    case 24:
      // libsndfile gives 24-bit samples as ints shifted up by 8: their top three bytes.
      return ReadThroughScratch<int>(out, frames, sf_readf_int, [](const int* in, size_t n, uint8_t* to) {
        for (size_t i = 0; i < n; ++i) {
          const uint32_t v = static_cast<uint32_t>(in[i]) >> 8;
          to[3 * i] = static_cast<uint8_t>(v);
          to[3 * i + 1] = static_cast<uint8_t>(v >> 8);
          to[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
      });
    case 32:
      if (info_.floating) return ReadStraight<float>(out, frames, sf_readf_float);
      return ReadStraight<int>(out, frames, sf_readf_int);
    case 64: return ReadStraight<double>(out, frames, sf_readf_double);
    default: return ReadStraight<short>(out, frames, sf_readf_short);
  }
}

template <class T>
uint32_t SndfileSoundStream::ReadStraight(uint8_t* out, uint32_t frames, sf_count_t (*read)(SNDFILE*, T*, sf_count_t)) {
  if (reinterpret_cast<uintptr_t>(out) % alignof(T) == 0) {
    // A decoder may give fewer frames than asked before its end (MPEG does): only a
    // read that gives none is the end.
    uint32_t done = 0;
    while (done < frames) {
      const sf_count_t got =
          read(file_, reinterpret_cast<T*>(out + static_cast<size_t>(done) * frameBytes_), frames - done);
      if (got <= 0) break;
      done += static_cast<uint32_t>(got);
    }
    return done;
  }
  return ReadThroughScratch<T>(out, frames, read,
                               [](const T* in, size_t n, uint8_t* to) { std::memcpy(to, in, n * sizeof(T)); });
}

template <class T, class Store>
uint32_t SndfileSoundStream::ReadThroughScratch(uint8_t* out, uint32_t frames,
                                                sf_count_t (*read)(SNDFILE*, T*, sf_count_t), Store store) {
  const uint32_t channels = static_cast<uint32_t>(info_.channels);
  const uint32_t chunk = std::max<uint32_t>(1, kScratchSamples / channels);
  const size_t samples = static_cast<size_t>(chunk) * channels;
  scratch_.resize((samples * sizeof(T) + sizeof(double) - 1) / sizeof(double));
  T* scratch = reinterpret_cast<T*>(scratch_.data());
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = std::min(frames - done, chunk);
    const sf_count_t got = read(file_, scratch, n);
    if (got <= 0) break;
    store(scratch, static_cast<size_t>(got) * channels, out + static_cast<size_t>(done) * frameBytes_);
    done += static_cast<uint32_t>(got);
  }
  return done;
}

uint32_t SndfileSoundStream::Discard(uint32_t count) {
  uint8_t sink[4096];
  uint32_t done = 0;
  while (done < count && !failed_) {
    const uint32_t got = ReadSamples(sink, std::min<uint32_t>(count - done, sizeof sink));
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace minihost
