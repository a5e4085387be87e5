/*
 * Decodes ADPCM sound by showing libsndfile a virtual AU file: a header built from the format
 * record, then the coded bytes drawn from the source stream as they are asked for. Setup must
 * succeed before Convert, which opens the file when none is open and has libsndfile pull data
 * through the Vio callbacks into Seek and ReadFile. The file position, the window of coded bytes
 * and a source failure are state both sides share. Decoded samples wait in a buffer until the
 * output stream has taken them.
 */
#include "minihost/codecs/g72x_decompressor.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "minihost/codecs/block_filter.h"
#include "minihost/codecs/coded_format.h"
#include "minihost/format/au_file_format.h"
#include "minihost/service_entry.h"
#include "minihost/services/format_dict.h"

namespace minihost {

namespace {

G72xDecompressor* Self(void* user) { return static_cast<G72xDecompressor*>(user); }

sf_count_t VioFileLength(void* user) { return Self(user)->FileLength(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) { return Self(user)->Seek(offset, whence); }
sf_count_t VioRead(void* to, sf_count_t count, void* user) {
  return Self(user)->ReadFile(static_cast<uint8_t*>(to), count);
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return Self(user)->Tell(); }

// libsndfile takes these by position: length, seek, read, write, tell. The file is opened for
// reading only, so the write entry just reports zero bytes.
SF_VIRTUAL_IO kVirtualIo = {VioFileLength, VioSeek, VioRead, VioWrite, VioTell};

}  // namespace

G72xDecompressor::~G72xDecompressor() { CloseFile(); }

QelResult QEL_CALL G72xDecompressor::CheckFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kFilterCheckFormat, [&]() -> QelResult {
    if (QelResult r = CheckAuEncoding(formatDict, encoding_.code)) return r;
    // libsndfile decodes these encodings in mono only.
    int32_t channels = 0;
    if (QelResult r = formatDict->Get(kDictInteger, &channels, 4, "SoundFormat_iNumChannels")) return r;
    return channels == 1 ? kOk : ErrFormatNotSupported;
  });
}

QelResult QEL_CALL G72xDecompressor::Setup(int32_t, int32_t, IQelValueDict* formatDict, int32_t) {
  return Serve(HostOp::kFilterSetup, [&]() -> QelResult {
    if (formatDict == nullptr) return ErrBadParameter;
    SoundFormat f;
    if (QelResult r = GetFormat(formatDict, &f)) return r;
    if (f.iNumChannels != 1 || f.iDataSize < 0 || f.iFrameRate <= 0) return ErrFormatNotSupported;
    // Closed only once the new format is accepted, so a refused one leaves the earlier setup as it
    // was, and before the header and window the open file reads from are replaced.
    CloseFile();
    AuHeaderWords words;
    words.magic = kAuFileMagic;
    words.dataOffset = kHeaderBytes;
    words.dataSize = static_cast<uint32_t>(f.iDataSize);
    words.encoding = static_cast<uint32_t>(encoding_.code);
    words.sampleRate = static_cast<uint32_t>(f.iFrameRate);
    words.channels = 1;
    WriteAuHeader(words, header_);
    dataBytes_ = f.iDataSize;
    position_ = 0;
    window_.clear();
    windowStart_ = 0;
    sourceFailure_ = kOk;
    pendingStart_ = pendingLength_ = 0;
    configured_ = true;
    return kOk;
  });
}

QelResult QEL_CALL G72xDecompressor::Convert(IQelByteStream* source, IQelByteStream* output) {
  return Serve(HostOp::kFilterConvert, [&]() -> QelResult {
    if (source == nullptr || !configured_) return ErrBadParameter;
    // Leftover output goes first, because decoding again would overwrite output_. If the stream
    // still does not take all of it, the call ends with kOk and the source untouched.
    if (pendingLength_ > 0) {
      if (QelResult r = WritePending(output)) return r;
      if (pendingLength_ > 0) return kOk;
    }
    source_ = source;
    // Opening waits until here because libsndfile may read coded data while it opens the file, and
    // source_ is set only during this call.
    QelResult r = file_ == nullptr ? OpenFile() : kOk;
    int16_t samples[kFramesPerConvert];
    sf_count_t got = 0;
    if (r == kOk) got = sf_readf_short(file_, samples, kFramesPerConvert);
    source_ = nullptr;
    // A source that failed under libsndfile is the failure, not an early end.
    if (sourceFailure_ != kOk) {
      r = sourceFailure_;
      // FetchUpTo refuses to read while a failure is recorded, so it is cleared once reported to
      // let a later Convert read again.
      sourceFailure_ = kOk;
    }
    if (r != kOk) return r;
    if (got <= 0) return ErrNoOutput;
    for (sf_count_t i = 0; i < got; ++i) {
      // Unsigned, so that the shift brings in no sign bits: -2 is 0xFFFE and is written as FE,
      // then FF.
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      output_[2 * i] = static_cast<uint8_t>(v);
      output_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    pendingStart_ = 0;
    pendingLength_ = static_cast<uint32_t>(got) * 2;
    return WritePending(output);
  });
}

QelResult G72xDecompressor::OpenFile() {
  SF_INFO info;
  // libsndfile expects the format field to be zero when it opens a file for reading.
  std::memset(&info, 0, sizeof info);
  file_ = sf_open_virtual(&kVirtualIo, SFM_READ, &info, this);
  if (file_ != nullptr) return kOk;
  return sourceFailure_ != kOk ? sourceFailure_ : ErrFormatNotSupported;
}

void G72xDecompressor::CloseFile() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
}

// Moves the position only and reads nothing. The end itself is a valid target; one outside the
// file gives -1 and leaves the position unchanged.
int64_t G72xDecompressor::Seek(int64_t offset, int whence) {
  int64_t target = offset;
  if (whence == SEEK_CUR) target += position_;
  if (whence == SEEK_END) target += FileLength();
  if (target < 0 || target > FileLength()) return -1;
  position_ = target;
  return position_;
}

bool G72xDecompressor::FetchUpTo(int64_t end) {
  while (windowStart_ + static_cast<int64_t>(window_.size()) < end) {
    if (source_ == nullptr || sourceFailure_ != kOk) return false;
    // Reads at least 4096 bytes at a time: with data held up to 100 and 150 wanted, it asks for
    // 4096, not 50.
    const int64_t want = std::max<int64_t>(end - windowStart_ - static_cast<int64_t>(window_.size()), 4096);
    const size_t at = window_.size();
    window_.resize(at + static_cast<size_t>(want));
    uint32_t got = 0;
    const QelResult r = source_->Read(window_.data() + at, static_cast<uint32_t>(want), &got);
    // Cut back to what arrived, so that windowStart_ plus the window's size stays the offset of
    // the next byte the source will give.
    window_.resize(at + std::min<size_t>(got, static_cast<size_t>(want)));
    if (r == ErrEndOfData || (r == kOk && got == 0)) return false;
    if (r != kOk) {
      sourceFailure_ = r;
      return false;
    }
  }
  return true;
}

int64_t G72xDecompressor::ReadFile(uint8_t* to, int64_t count) {
  int64_t done = 0;
  while (done < count && position_ < FileLength()) {
    if (position_ < kHeaderBytes) {
      const int64_t n = std::min(count - done, kHeaderBytes - position_);
      std::memcpy(to + done, header_ + position_, static_cast<size_t>(n));
      done += n;
      position_ += n;
      continue;
    }
    const int64_t at = position_ - kHeaderBytes;
    if (at < windowStart_) break;  // let go of already: the source runs forward only
    // Capped at the declared data size, so source bytes read ahead beyond it never reach
    // libsndfile.
    const int64_t want = std::min(count - done, dataBytes_ - at);
    FetchUpTo(at + want);
    const int64_t have = std::min(want, windowStart_ + static_cast<int64_t>(window_.size()) - at);
    if (have <= 0) break;
    std::memcpy(to + done, window_.data() + (at - windowStart_), static_cast<size_t>(have));
    done += have;
    position_ += have;
  }
  // What lies far behind the read position is not asked for again.
  const int64_t keepFrom = position_ - kHeaderBytes - static_cast<int64_t>(kKeptBehind);
  if (keepFrom > windowStart_ && window_.size() > 2 * kKeptBehind) {
    // With the window starting at 0 and holding 200000 bytes, all read, 134464 are dropped and the
    // last 65536 stay. Waiting until the window exceeds twice that amount saves moving the kept
    // bytes on every read.
    const size_t drop = static_cast<size_t>(std::min(keepFrom - windowStart_, static_cast<int64_t>(window_.size())));
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    windowStart_ += static_cast<int64_t>(drop);
  }
  return done;
}

QelResult G72xDecompressor::WritePending(IQelByteStream* output) {
  return WritePendingOutput(output, output_, &pendingStart_, &pendingLength_);
}

}  // namespace minihost
