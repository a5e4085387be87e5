#include "au/au_file_writer.h"

#include <cstring>

#include "au/au_format.h"
#include "frame/create_host_object.h"
#include "frame/host_ref.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

constexpr int32_t kMaxTransferSize = 0x100000;  // 1 MiB, whatever the size of the sound
constexpr uint32_t kSwapSamples = 1024;
constexpr uint32_t kSwapBytes = kSwapSamples * 2;

// A converter that answers this many reads in a row with success and no bytes has
// ended, as if it had answered ErrEndOfData: the copy must finish.
constexpr int32_t kMaxEmptyReads = 8;

// How delivered bytes become file bytes. The host gives linear 8-bit sound unsigned
// and 16-bit sound little-endian; the file holds signed 8-bit and big-endian 16-bit.
enum class SampleLayout { kUnchanged, kFlipTopBit, kSwapPairs };

struct ExportShape {
  SampleLayout layout = SampleLayout::kUnchanged;
  bool compressed = false;
  int32_t encoding = 0;
};

// Linear sound is exported only in the two widths the file can declare; any other
// would get a header whose encoding does not describe its data. A negative size
// cannot be declared either.
QelResult ShapeLinearExport(const SoundFormat& format, ExportShape* shape) {
  if (format.iDataSize < 0) return ErrFormatNotSupported;
  if (format.iBitsPerSample == 8 && format.iBytesPerSample == 1) {
    shape->layout = SampleLayout::kFlipTopBit;
    shape->encoding = kAuEncodingLinear8;
    return kOk;
  }
  if (format.iBitsPerSample == 16 && format.iBytesPerSample == 2) {
    shape->layout = SampleLayout::kSwapPairs;
    shape->encoding = kAuEncodingLinear16;
    return kOk;
  }
  return ErrFormatNotSupported;
}

QelResult ShapeExport(IQelSoundServices* sound, SoundFormat* format, ExportShape* shape) {
  shape->compressed = !IsNullId(format->Compressor);
  if (!shape->compressed) return ShapeLinearExport(*format, shape);
  if (format->iDataSize < 0) return ErrFormatNotSupported;
  shape->layout = SampleLayout::kUnchanged;
  return sound->LookupCompressorCode(&format->Compressor, &AuClassId, 0, 0, &shape->encoding);
}

// A target that answers this many writes in a row with success and no bytes taken
// has no room for the file.
constexpr int32_t kMaxEmptyWrites = 8;

// Any non-zero answer of the target stops the export. A target may take less than it
// is offered: the rest is offered again, so that no byte of the file is lost while
// the export reports success. The count starts as the whole request, so that a
// target that takes everything and never sets it is not taken to have taken nothing.
QelResult WriteBytes(IQelByteStream* target, const void* bytes, uint32_t count) {
  const auto* next = static_cast<const uint8_t*>(bytes);
  int32_t emptyWrites = 0;
  while (count > 0) {
    uint32_t written = count;
    const QelResult r = target->Write(next, count, &written);
    if (r != kOk) return r;
    if (written > count) written = count;  // a claim of more than was offered: all of it
    emptyWrites = written == 0 ? emptyWrites + 1 : 0;
    if (emptyWrites >= kMaxEmptyWrites) return ErrEndOfData;
    next += written;
    count -= written;
  }
  return kOk;
}

QelResult WriteHeader(IQelByteStream* target, const SoundFormat& format, int32_t encoding) {
  const uint32_t words[kAuHeaderWords] = {
      kAuMagic,
      static_cast<uint32_t>(kAuHeaderSize),
      static_cast<uint32_t>(format.iDataSize),
      static_cast<uint32_t>(encoding),
      static_cast<uint32_t>(format.iFrameRate),
      static_cast<uint32_t>(format.iNumChannels),
  };
  for (uint32_t word : words) {
    uint8_t bytes[4];
    StoreBigEndian32(bytes, word);
    const QelResult r = WriteBytes(target, bytes, sizeof bytes);
    if (r != kOk) return r;
  }
  return kOk;
}

// The movable block that carries data from the converter to the target. Given back
// in the order unlock, free, release of the memory service.
class TransferBuffer {
 public:
  TransferBuffer() = default;
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;
  ~TransferBuffer() {
    if (data_ != nullptr) memory_->UnlockHandle(handle_);
    if (handle_ != nullptr) memory_->FreeHandle(handle_);
  }

  QelResult ObtainMemory(IQelHostServices* host) { return QueryAs(host, memory_.Out()); }

  // The largest block up to 1 MiB (and no larger than the sound) that the host can
  // give, halving the size after each refusal down to one byte.
  QelResult Allocate(int32_t dataSize) {
    for (int32_t size = dataSize < kMaxTransferSize ? dataSize : kMaxTransferSize; size >= 1; size /= 2) {
      handle_ = memory_->AllocHandle(static_cast<uint32_t>(size));
      if (handle_ != nullptr) {
        size_ = static_cast<uint32_t>(size);
        break;
      }
    }
    if (handle_ == nullptr) return ErrOutOfMemory;
    // A block that cannot be locked gives no address to copy through; the destructor
    // frees it.
    data_ = static_cast<uint8_t*>(memory_->LockHandle(handle_));
    return data_ != nullptr ? kOk : ErrOutOfMemory;
  }

  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  // Never asks for more than is still due; stays lowered.
  void LimitTo(uint32_t bytesDue) {
    if (size_ > bytesDue) size_ = bytesDue;
  }

 private:
  HostRef<IQelHandleMemory> memory_;
  QelHandle handle_ = nullptr;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// Byte-swaps count 16-bit samples from in to out, which do not overlap. Whole 16-bit
// loads and stores, whatever the alignment of in, let the compiler make vector code
// of the loop.
void SwapPairs(uint8_t* out, const uint8_t* in, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t sample;
    std::memcpy(&sample, in + size_t{2} * i, sizeof sample);
    sample = static_cast<uint16_t>(sample << 8 | sample >> 8);
    std::memcpy(out + size_t{2} * i, &sample, sizeof sample);
  }
}

// Writes delivered bytes to the target in the file's sample layout. 16-bit samples
// go out byte-swapped through a fixed 2048-byte buffer, at most 1024 to a Write. A
// read that ends inside a 16-bit sample leaves its last byte held until the next
// read brings the other half, so no sample is split.
class SampleWriter {
 public:
  SampleWriter(IQelByteStream* target, SampleLayout layout) : target_(target), layout_(layout) {}

  QelResult Write(uint8_t* data, uint32_t count) {
    switch (layout_) {
      case SampleLayout::kFlipTopBit:
        for (uint32_t i = 0; i < count; ++i) data[i] ^= 0x80;
        return WriteBytes(target_, data, count);
      case SampleLayout::kSwapPairs: return WriteSwapped(data, count);
      case SampleLayout::kUnchanged: break;
    }
    return WriteBytes(target_, data, count);
  }

  bool holdsByte() const { return held_; }
  void DropHeldByte() { held_ = false; }

  // Zero bytes are the file's silence for every linear width. It goes out as data
  // would: a buffer's worth at a time, and 16-bit silence through the swap buffer, at
  // most kSwapBytes to a Write.
  QelResult WriteSilence(uint8_t* buffer, uint32_t bufferSize, uint32_t count) {
    const bool swapped = layout_ == SampleLayout::kSwapPairs;
    uint8_t* zeros = swapped ? swap_ : buffer;
    const uint32_t perWrite = swapped ? kSwapBytes : bufferSize;
    std::memset(zeros, 0, perWrite);
    uint32_t intoBuffer = 0;  // bytes of the current buffer's worth already written
    while (count > 0) {
      uint32_t n = count < bufferSize - intoBuffer ? count : bufferSize - intoBuffer;
      if (n > perWrite) n = perWrite;
      const QelResult r = WriteBytes(target_, zeros, n);
      if (r != kOk) return r;
      count -= n;
      intoBuffer = (intoBuffer + n) % bufferSize;
    }
    return kOk;
  }

 private:
  QelResult WriteSwapped(const uint8_t* data, uint32_t count) {
    uint32_t pos = 0;
    for (;;) {
      const uint32_t available = count - pos + (held_ ? 1 : 0);
      const uint32_t samples = available / 2 < kSwapSamples ? available / 2 : kSwapSamples;
      if (samples == 0) break;
      uint32_t s = 0;
      if (held_) {  // the held low byte and the first delivered byte make one sample
        swap_[0] = data[pos];
        swap_[1] = heldByte_;
        held_ = false;
        pos += 1;
        s = 1;
      }
      SwapPairs(swap_ + size_t{2} * s, data + pos, samples - s);
      pos += 2 * (samples - s);
      const QelResult r = WriteBytes(target_, swap_, samples * 2);
      if (r != kOk) return r;
    }
    if (pos < count) {
      heldByte_ = data[pos];
      held_ = true;
    }
    return kOk;
  }

  IQelByteStream* target_;
  SampleLayout layout_;
  bool held_ = false;
  uint8_t heldByte_ = 0;
  uint8_t swap_[kSwapBytes];
};

// Copies the declared number of bytes from the converter. Linear sound that ends
// early is completed with silence; compressed sound cannot be, and fails with
// ErrEndOfData, the target holding what was delivered.
QelResult CopyData(IQelByteStream* converter, TransferBuffer& buffer, SampleWriter& writer, uint32_t bytesDue,
                   bool compressed) {
  int32_t emptyReads = 0;
  bool ended = false;
  while (bytesDue > 0) {
    buffer.LimitTo(bytesDue);
    uint32_t delivered = 0;
    const QelResult r = converter->Read(buffer.data(), buffer.size(), &delivered);
    if (r == ErrEndOfData) {  // what such a read delivered is not taken
      ended = true;
      break;
    }
    if (delivered > buffer.size()) delivered = buffer.size();  // never past the block
    bytesDue -= delivered;
    if (Failed(r)) return r;
    if (delivered == 0) {
      if (++emptyReads >= kMaxEmptyReads) {
        ended = true;
        break;
      }
      continue;
    }
    emptyReads = 0;
    const QelResult w = writer.Write(buffer.data(), delivered);
    if (w != kOk) return w;
  }
  // Half a 16-bit sample at the very end cannot be written as a sample: it counts
  // as not delivered, and silence takes its place.
  if (writer.holdsByte()) {
    writer.DropHeldByte();
    bytesDue += 1;
    ended = true;
  }
  if (!ended || bytesDue == 0) return kOk;
  if (compressed) return ErrEndOfData;
  return writer.WriteSilence(buffer.data(), buffer.size(), bytesDue);
}

}  // namespace

QelResult WriteAuFile(IQelHostServices* hostServices, IQelWriter* writer, IQelByteStream* soundStream,
                      IQelValueDict* formatDict, IQelByteStream* target) {
  // A source that handed over no stream or no format has left nothing to export.
  if (soundStream == nullptr || formatDict == nullptr || target == nullptr) return ErrBadParameter;

  // Declared so that they go back in the order transfer buffer (unlock, free, memory
  // service), sound services, export options, converter, and the target last.
  const HostRef<IQelByteStream> targetRef = HostRef<IQelByteStream>::Share(target);
  HostRef<IQelByteStream> converter;
  HostRef<IQelValueDict> options;
  HostRef<IQelSoundServices> sound;
  TransferBuffer buffer;

  QelResult r = CreateHostObject(hostServices, SoundServicesClassId, &sound);
  if (Failed(r)) return r;
  SoundFormat format;
  std::memset(&format, 0, sizeof format);
  r = sound->DictToFormat(formatDict, &format);
  if (Failed(r)) return r;
  r = writer->GetExportOptions(options.Out());
  if (Failed(r)) return r;
  // From here on format describes what the converter delivers.
  r = sound->NewExportConverter(&format, soundStream, &AuClassId, options.get(), &format, converter.Out());
  if (Failed(r)) return r;
  ExportShape shape;
  r = ShapeExport(sound.get(), &format, &shape);
  if (Failed(r)) return r;

  r = WriteHeader(target, format, shape.encoding);
  if (r != kOk) return r;
  // An empty sound needs no buffer: the header alone is a complete file.
  if (format.iDataSize == 0) return kOk;

  r = buffer.ObtainMemory(hostServices);
  if (Failed(r)) return r;
  r = buffer.Allocate(format.iDataSize);
  if (Failed(r)) return r;
  SampleWriter samples(target, shape.layout);
  return CopyData(converter.get(), buffer, samples, static_cast<uint32_t>(format.iDataSize), shape.compressed);
}
