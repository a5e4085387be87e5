#include "minihost/sndfile/sndfile_sound_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "minihost/host_results.h"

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

}  // namespace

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
  static SF_VIRTUAL_IO io = {VirtualFile::Length, VirtualFile::Seek, VirtualFile::Read, VirtualFile::Write,
                             VirtualFile::Tell};
  SF_INFO sf{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &sf, input.get());
  return Adopt(context, file, sf, std::move(input), out, errorOut);
}

QelResult SndfileSoundStream::Adopt(HostContext& context, SNDFILE* file, const SF_INFO& sf,
                                    std::unique_ptr<VirtualFile> input, SndfileSoundStream** out,
                                    std::string* errorOut) {
  if (!file) {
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
  if (sf.frames == SF_COUNT_MAX) {
    if (QelResult r = CountFrames(file, sf.channels, maxFrames + 1, &info.frames, errorOut)) {
      sf_close(file);
      return r;
    }
  }
  if (info.frames < 0 || info.frames > maxFrames) {
    sf_close(file);
    *errorOut = "too long: " + std::to_string(info.frames) + " frames are more than a sound stream can hold";
    return ErrFileTooLarge;
  }
  *out = new SndfileSoundStream(context, file, info, std::move(input));
  return kOk;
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
      splitAt_(frameBytes_) {}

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
  const uint32_t got = ReadFramesOfWidth(out, frames);
  if (got < frames) failed_ = true;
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
    const sf_count_t got = read(file_, reinterpret_cast<T*>(out), frames);
    return static_cast<uint32_t>(got > 0 ? got : 0);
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
    if (got < n) break;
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
