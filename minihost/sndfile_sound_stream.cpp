/*
 * Serves the samples libsndfile decodes as a byte stream, 8-bit unsigned or 16-bit, decoding only
 * as bytes are asked for. OpenFile turns away what a stream position could not count, then hands
 * the open handle to the new object. Read, Skip and SetPosition all end in ReadSamples, which
 * picks the decoder and advances position_. A decoder that gets fewer samples than it asked for
 * sets failed_, and reads and skips then fail until SetPosition manages a seek.
 */
#include "minihost/sndfile_sound_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "minihost/minihost.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the host's 16-bit layout is little-endian; reading straight into the caller's buffer needs a swap here"
#endif

namespace minihost {

namespace {

// Samples decoded per libsndfile call when they pass through scratch memory.
constexpr uint32_t kScratchSamples = 16384;

// Only 8-bit PCM stays 8-bit; whatever else libsndfile decodes is delivered as 16-bit, wider
// samples included.
int32_t DeliveredBits(const SF_INFO& sf) {
  const int sub = sf.format & SF_FORMAT_SUBMASK;
  return (sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8) ? 8 : 16;
}

}  // namespace

QelResult SndfileSoundStream::OpenFile(HostContext& context, const std::string& path, SndfileSoundStream** out,
                                       std::string* errorOut) {
  *out = nullptr;
  // libsndfile's own message for a missing file is less plain than the system's.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    *errorOut = std::string("cannot open: ") + std::strerror(errno);
    return ErrFileNotFound;
  }
  SF_INFO sf{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
  if (!file) {
    *errorOut = std::string("not a sound file this host reads: ") + sf_strerror(nullptr);
    return ErrFormatNotSupported;
  }
  // For data without a header libsndfile guesses a raw format from the file's name;
  // a guess is not a reading.
  if ((sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) {
    // No stream owns the handle yet, so each refusal from here on closes it itself.
    sf_close(file);
    *errorOut = "not a sound file this host reads: no header libsndfile recognises";
    return ErrFormatNotSupported;
  }
  SndfileInfo info;
  info.frames = sf.frames;
  info.frameRate = sf.samplerate;
  info.channels = sf.channels;
  info.bitsPerSample = DeliveredBits(sf);
  // Tested in 64 bits before end_ narrows it. For 16-bit stereo, 536,870,911 frames make
  // 2,147,483,644 bytes and pass; one frame more makes 2,147,483,648 and is refused.
  const int64_t bytes = sf.frames * sf.channels * (info.bitsPerSample / 8);
  if (sf.frames < 0 || bytes > std::numeric_limits<int32_t>::max()) {
    sf_close(file);
    *errorOut = "too long: " + std::to_string(sf.frames) + " frames are more than a sound stream can hold";
    return ErrFileTooLarge;
  }
  // SetPosition divides by the bytes of a frame, so zero channels must not get through.
  if (sf.channels <= 0 || sf.samplerate <= 0) {
    sf_close(file);
    *errorOut = "no channels or no frame rate";
    return ErrFormatNotSupported;
  }
  *out = new SndfileSoundStream(context, file, info);
  return kOk;
}

// Takes over file, which the destructor closes.
SndfileSoundStream::SndfileSoundStream(HostContext& context, SNDFILE* file, const SndfileInfo& info)
    : HostObject(context),
      file_(file),
      info_(info),
      bytesPerSample_(static_cast<uint32_t>(info.bitsPerSample / 8)),
      end_(static_cast<uint32_t>(info.DataSize())) {}

SndfileSoundStream::~SndfileSoundStream() { sf_close(file_); }

QelResult SndfileSoundStream::Open(int32_t, int32_t) {
  if (QelResult r = Check(HostOp::kStreamOpen)) return r;
  if (open_) return ErrAlreadyOpen;
  open_ = true;
  return kOk;
}

// Only the flag changes: the handle, position_ and a split byte stay, so a later Open carries on
// from the same place.
QelResult SndfileSoundStream::Close() {
  if (QelResult r = Check(HostOp::kStreamClose)) return r;
  open_ = false;
  return kOk;
}

QelResult SndfileSoundStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  *doneOut = 0;
  if (QelResult r = Check(HostOp::kStreamRead)) return r;
  if (failed_) return ErrFileIo;
  if (position_ >= end_) return count == 0 ? kOk : ErrEndOfData;
  *doneOut = ReadSamples(static_cast<uint8_t*>(buffer), std::min(count, end_ - position_));
  if (observer_) observer_(*doneOut);
  // A file shorter than its header said: what came is delivered, and the next read fails.
  return (*doneOut == 0 && count != 0) ? ErrFileIo : kOk;
}

// Skipped bytes are decoded and dropped, so a long skip costs as much decoding as a read. At the
// end it answers kOk with 0 done, where Read gives ErrEndOfData.
QelResult SndfileSoundStream::Skip(uint32_t count, uint32_t* doneOut) {
  *doneOut = 0;
  if (QelResult r = Check(HostOp::kStreamSkip)) return r;
  if (failed_) return ErrFileIo;
  *doneOut = Discard(std::min(count, end_ - position_));
  return kOk;
}

QelResult SndfileSoundStream::Write(const void*, uint32_t, uint32_t* doneOut) {
  *doneOut = 0;
  if (QelResult r = Check(HostOp::kStreamWrite)) return r;
  return ErrBadParameter;  // the samples of a file being read are not written to
}

QelResult SndfileSoundStream::GetPosition(int32_t* posOut) {
  if (QelResult r = Check(HostOp::kStreamGetPosition)) return r;
  *posOut = static_cast<int32_t>(position_);
  return kOk;
}

// libsndfile seeks by frame, so pos is rounded down to one and the rest decoded away. In 16-bit
// mono, 5 means frame 2 at byte 4, and Discard(1) leaves that sample's second byte in splitByte_.
QelResult SndfileSoundStream::SetPosition(int32_t pos) {
  if (QelResult r = Check(HostOp::kStreamSetPosition)) return r;
  if (pos < 0 || static_cast<uint32_t>(pos) > end_) return ErrBadParameter;
  const uint32_t frameBytes = bytesPerSample_ * static_cast<uint32_t>(info_.channels);
  const uint32_t frame = static_cast<uint32_t>(pos) / frameBytes;
  if (sf_seek(file_, frame, SEEK_SET) < 0) {
    failed_ = true;
    return ErrFileIo;
  }
  // Must come before Discard, which does nothing while failed_ is set. A split byte from the old
  // place would otherwise be delivered first.
  failed_ = false;
  hasSplitByte_ = false;
  position_ = frame * frameBytes;
  Discard(static_cast<uint32_t>(pos) - position_);
  return failed_ ? ErrFileIo : kOk;
}

QelResult SndfileSoundStream::GetEnd(int32_t* endOut) {
  if (QelResult r = Check(HostOp::kStreamGetEnd)) return r;
  *endOut = static_cast<int32_t>(end_);
  return kOk;
}

QelResult SndfileSoundStream::Flush() { return Check(HostOp::kStreamFlush); }

// Returns bytes, though the decoders are asked for samples. In 16-bit mono, a first read of 3
// bytes takes one sample and half the next; a second read of 3 delivers the kept half, then a
// whole sample, reaching position 6.
uint32_t SndfileSoundStream::ReadSamples(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  if (hasSplitByte_ && count > 0) {
    out[done++] = splitByte_;
    hasSplitByte_ = false;
    ++position_;
  }
  const uint32_t whole = (count - done) / bytesPerSample_;
  const uint32_t got = bytesPerSample_ == 2 ? ReadSamples16(out + done, whole) : ReadSamples8(out + done, whole);
  done += got;
  position_ += got;
  // An odd count ends inside a 16-bit sample: its first byte now, its second next time.
  if (got == whole * bytesPerSample_ && done < count && position_ < end_) {
    uint8_t sample[2];
    if (ReadSamples16(sample, 1) == 2) {
      out[done++] = sample[0];
      splitByte_ = sample[1];
      hasSplitByte_ = true;
      // The kept half is counted only when it is handed out.
      ++position_;
    }
  }
  return done;
}

uint32_t SndfileSoundStream::ReadSamples16(uint8_t* out, uint32_t samples) {
  // Shorts can be stored straight into out only at an even address. After a split byte, an even
  // buffer continues at an odd one, so the samples go through scratch_.
  if (reinterpret_cast<uintptr_t>(out) % alignof(int16_t) == 0) {
    const sf_count_t got = sf_read_short(file_, reinterpret_cast<short*>(out), samples);
    if (got < static_cast<sf_count_t>(samples)) failed_ = true;
    return static_cast<uint32_t>(got > 0 ? got : 0) * 2;
  }
  scratch_.resize(kScratchSamples);
  uint32_t done = 0;
  while (done < samples) {
    const uint32_t n = std::min(samples - done, kScratchSamples);
    const sf_count_t got = sf_read_short(file_, scratch_.data(), n);
    if (got > 0) std::memcpy(out + 2 * done, scratch_.data(), static_cast<size_t>(got) * 2);
    done += static_cast<uint32_t>(got > 0 ? got : 0);
    if (got < static_cast<sf_count_t>(n)) {
      failed_ = true;
      break;
    }
  }
  return done * 2;
}

// libsndfile widens 8-bit samples to 16 bits by a shift of 8, so the high byte is the
// sample; plus 128 makes it unsigned.
uint32_t SndfileSoundStream::ReadSamples8(uint8_t* out, uint32_t samples) {
  scratch_.resize(kScratchSamples);
  uint32_t done = 0;
  while (done < samples) {
    const uint32_t n = std::min(samples - done, kScratchSamples);
    const sf_count_t got = sf_read_short(file_, scratch_.data(), n);
    // For example, -32768 becomes 0, silence at 0 becomes 128, and 32512 becomes 255.
    for (sf_count_t i = 0; i < got; ++i) out[done + i] = static_cast<uint8_t>((scratch_[i] >> 8) + 128);
    done += static_cast<uint32_t>(got > 0 ? got : 0);
    if (got < static_cast<sf_count_t>(n)) {
      failed_ = true;
      break;
    }
  }
  return done;
}

// Going through ReadSamples keeps position_ and the split byte right. The result is less than
// count when decoding comes short.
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
