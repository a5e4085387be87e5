// Receptors of a host program, built on minihost's host objects so that the host's
// books count them: a stream receptor that keeps the stream it is handed and can
// read it to its end, and a buffer receptor that lends buffers of a chosen size.
// Both answer the reader's offer with a chosen form of delivery, collect the bytes
// they get, and can fail their own Nth call. For fuzz harnesses and sweeps that run
// whole imports through minihost.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "minihost/host_object.h"

namespace receptors {

// What the receptor leaves in entry 0 of the two lists of the offer.
enum class Delivery : uint8_t {
  kData,           // both entries NullId: the data as stored
  kWholeFile,      // the sample type: the file's bytes, header included
  kDecoded,        // the compressor: decoded sound
  kDecodedAsType,  // both the compressor and the sample type: decoded as well
};
inline constexpr Delivery kAllDeliveries[] = {Delivery::kData, Delivery::kWholeFile, Delivery::kDecoded,
                                              Delivery::kDecodedAsType};

inline const char* DeliveryName(Delivery d) {
  switch (d) {
    case Delivery::kData: return "data";
    case Delivery::kWholeFile: return "file";
    case Delivery::kDecoded: return "decoded";
    case Delivery::kDecodedAsType: return "decodedAsType";
  }
  return "?";
}

// Picks the last entry offered after entry 0, as a host that wants something other
// than NullId would; a list of one entry or fewer is left as it is.
inline void PickOffered(int32_t count, ClassId* list) {
  if (count > 1) list[0] = list[count - 1];
}

inline void AnswerOffer(Delivery d, int32_t typeCount, ClassId* types, int32_t compressorCount, ClassId* compressors) {
  if (d == Delivery::kWholeFile || d == Delivery::kDecodedAsType) PickOffered(typeCount, types);
  if (d == Delivery::kDecoded || d == Delivery::kDecodedAsType) PickOffered(compressorCount, compressors);
}

// What both receptor kinds share: the answer to the offer, the format they were told,
// the bytes they received, and a fault of their own.
struct ReceptorState {
  Delivery delivery = Delivery::kData;
  uint32_t failCall = 0;  // the receptor's own call with this number (from 1) fails
  QelResult failure = ErrBadParameter;
  uint32_t calls = 0;
  bool failed = false;  // the planned fault happened

  bool toldFormat = false;
  SoundFormat format{};
  std::vector<uint8_t> bytes;
  std::string misuse;  // what the reader did that a receptor must not be asked

  QelResult Pass() {
    if (++calls != failCall) return kOk;
    failed = true;
    return failure;
  }
};

// A media-information receptor, answered by a receptor that offers one; nothing in
// the reader calls it beyond SetClient.
class MediaInfoReceptor final : public minihost::HostObject<MediaInfoReceptor, IQelReceptorMediaInfo> {
 public:
  explicit MediaInfoReceptor(minihost::HostContext& context) : HostObject(context) {}
  QelResult QEL_CALL SetClient(IQelUnknown*) override { return kOk; }
  QelResult QEL_CALL Notify(int32_t) override { return kOk; }
  QelResult QEL_CALL SetMediaInfo(IQelValueDict*) override { return kOk; }
};

template <class Impl, class Iface>
class ReceptorBase : public minihost::HostObject<Impl, Iface> {
 public:
  ReceptorState state;
  bool offersMediaInfo = false;

  QelResult QEL_CALL SetClient(IQelUnknown*) override { return state.Pass(); }
  QelResult QEL_CALL Notify(int32_t) override { return state.Pass(); }
  QelResult QEL_CALL NegotiateFormat(int32_t, int32_t*, int32_t, int32_t, int32_t*, int32_t typeCount, ClassId* types,
                                     int32_t compressorCount, ClassId* compressors) override {
    if (QelResult r = state.Pass()) return r;
    AnswerOffer(state.delivery, typeCount, types, compressorCount, compressors);
    return kOk;
  }
  QelResult QEL_CALL SetSoundFormat(const SoundFormat* format) override {
    if (QelResult r = state.Pass()) return r;
    state.format = *format;
    state.toldFormat = true;
    return kOk;
  }

  // A companion media-information receptor when asked for one and offered.
  void* QueryExtra(const InterfaceId& iid) {
    if (!offersMediaInfo || iid != IID_IQelReceptorMediaInfo) return nullptr;
    return static_cast<IQelReceptorMediaInfo*>(new MediaInfoReceptor(this->context()));
  }

 protected:
  explicit ReceptorBase(minihost::HostContext& context) : minihost::HostObject<Impl, Iface>(context) {}
};

class StreamReceptor final : public ReceptorBase<StreamReceptor, IQelReceptorSoundStream> {
 public:
  // Reads the stream to its end within SetSoundStream, as a host must when the
  // reader's file is open only for the length of the read; SetSoundStream then
  // answers what Drain does.
  bool drainOnSet = false;
  uint32_t readSize = 65536;

  explicit StreamReceptor(minihost::HostContext& context) : ReceptorBase(context) {}
  ~StreamReceptor() {
    if (stream_ != nullptr) stream_->Release();
    if (extra_ != nullptr) extra_->Release();
  }

  QelResult QEL_CALL SetSoundStream(IQelByteStream* stream) override {
    if (QelResult r = state.Pass()) return r;
    Replace(&stream_, stream);
    return drainOnSet ? Drain(readSize) : kOk;
  }
  QelResult QEL_CALL SetExtra(IQelUnknown* extra) override {
    if (QelResult r = state.Pass()) return r;
    Replace(&extra_, extra);
    return kOk;
  }
  QelResult QEL_CALL GetReceived(IQelByteStream** streamOut, IQelValueDict** formatDictOut,
                                 IQelUnknown** extraOut) override {
    if (QelResult r = state.Pass()) return r;
    if (streamOut != nullptr) Hand(stream_, streamOut);
    if (formatDictOut != nullptr) *formatDictOut = nullptr;
    if (extraOut != nullptr) Hand(extra_, extraOut);
    return kOk;
  }

  IQelByteStream* stream() const { return stream_; }

  // Reads the held stream to its end in reads of `chunk` bytes, into state.bytes: 0
  // at ErrEndOfData, the failure of a read otherwise. Stops with ErrBadParameter
  // after maxBytes, or after maxEmptyReads reads in a row that deliver nothing; a
  // read that claims more than it was asked is recorded as misuse.
  QelResult Drain(uint32_t chunk = 65536, size_t maxBytes = size_t{1} << 26, int maxEmptyReads = 64) {
    if (stream_ == nullptr) return kOk;
    std::vector<uint8_t> buffer(chunk != 0 ? chunk : 1);
    int empty = 0;
    for (;;) {
      uint32_t got = 0;
      const QelResult r = stream_->Read(buffer.data(), chunk, &got);
      if (r == ErrEndOfData) return kOk;
      if (Failed(r)) return r;
      if (got > chunk) {
        state.misuse = "a sound stream delivered more than it was asked for";
        return ErrBadParameter;
      }
      state.bytes.insert(state.bytes.end(), buffer.data(), buffer.data() + got);
      if (state.bytes.size() > maxBytes) return ErrBadParameter;
      empty = got == 0 ? empty + 1 : 0;
      if (empty >= maxEmptyReads) return ErrBadParameter;
    }
  }

 private:
  template <class T>
  static void Replace(T** field, T* value) {
    if (*field != nullptr) (*field)->Release();
    *field = value;
    if (value != nullptr) value->AddRef();
  }
  template <class T>
  static void Hand(T* value, T** out) {
    *out = value;
    if (value != nullptr) value->AddRef();
  }

  IQelByteStream* stream_ = nullptr;
  IQelUnknown* extra_ = nullptr;
};

class BufferReceptor final : public ReceptorBase<BufferReceptor, IQelReceptorSoundBuffer> {
 public:
  // Buffers of at most `size` bytes (0 lends empty buffers).
  BufferReceptor(minihost::HostContext& context, uint32_t size)
      : ReceptorBase(context), size_(size), buffer_(size != 0 ? size : 1) {}

  QelResult QEL_CALL RequestBuffer(uint32_t bytesDue, void** bufferOut, uint32_t* sizeOut) override {
    if (QelResult r = state.Pass()) return r;
    lent_ = bytesDue < size_ ? bytesDue : size_;
    *bufferOut = buffer_.data();
    *sizeOut = lent_;
    return kOk;
  }
  QelResult QEL_CALL CommitBuffer(void* buffer, uint32_t count) override {
    if (QelResult r = state.Pass()) return r;
    if (buffer != buffer_.data() || count > lent_) {
      state.misuse = "the reader committed more than it was lent, or a buffer it was not lent";
      return ErrBadParameter;
    }
    state.bytes.insert(state.bytes.end(), buffer_.data(), buffer_.data() + count);
    return kOk;
  }

 private:
  uint32_t size_;
  uint32_t lent_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace receptors
