#include "au/stream_reader.h"

#include "au/au_header.h"
#include "frame/class_hooks.h"
#include "frame/create_host_object.h"
#include "frame/host_ref.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

// What the sound receptor is offered: one frame rate and one sample width (copies,
// since a receptor may write into them), the sample types and the compressors.
struct Offer {
  int32_t frameRate;
  int32_t bitsPerSample;
  ClassId types[2];
  ClassId compressors[2];
};

Offer MakeOffer(const SoundFormat& format) {
  return Offer{format.iFrameRate, format.iBitsPerSample, {NullId, AuClassId}, {NullId, format.Compressor}};
}

enum class DeliveryMode { kDecode, kWholeFile, kData };

// The receptor answers only by what it leaves in entry 0 of the two lists.
DeliveryMode ChosenMode(const Offer& offer) {
  if (!IsNullId(offer.compressors[0])) return DeliveryMode::kDecode;
  if (!IsNullId(offer.types[0])) return DeliveryMode::kWholeFile;
  return DeliveryMode::kData;
}

bool IsSoundReceptorKind(const InterfaceId& kind) {
  return kind == IID_IQelReceptorSoundStream || kind == IID_IQelReceptorSoundBuffer;
}

// Stream positions are 32-bit values that wrap rather than overflow.
int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

AU_IQelStreamReader::AU_IQelStreamReader(InstanceHeader* owner) : InterfaceObject(owner) {}

// Released in this order, not the fields' reverse.
AU_IQelStreamReader::~AU_IQelStreamReader() {
  soundStream_.Reset();
  soundReceptor_.Reset();
  mediaInfoReceptor_.Reset();
}

QelResult AU_IQelStreamReader::AddReceptor(IQelUnknown* receptor, const InterfaceId* kind) {
  if (*kind == IID_IQelReceptorMediaInfo) {
    if (mediaInfoReceptor_) return ErrReceptorAlreadySet;
    mediaInfoReceptor_ = HostRef<IQelUnknown>::Share(receptor);
  } else if (IsSoundReceptorKind(*kind)) {
    // Both sound kinds share one place. A null receptor is counted but leaves it free.
    if (soundReceptor_) return ErrReceptorAlreadySet;
    soundReceptor_ = HostRef<IQelUnknown>::Share(receptor);
    receptorKind_ = *kind;
  } else {
    return ErrReceptorNotSupported;
  }
  ++receptorCount_;
  return kOk;
}

QelResult AU_IQelStreamReader::CountStreams(int32_t* countOut) {
  *countOut = receptorCount_;
  return kOk;
}

QelResult AU_IQelStreamReader::GetStreamInfo(int32_t index, void*) {
  // Signed comparison: every negative index names an attached stream.
  return index < receptorCount_ ? E_NOTIMPL : ErrNoSuchStream;
}

QelResult AU_IQelStreamReader::ReadStream(IQelByteStream* stream) {
  int32_t start = 0;
  QelResult result = stream->GetPosition(&start);
  if (Failed(result)) return result;

  SoundFormat* format = InstanceSoundFormat(owner());
  // The object attached under the media-information kind, taken to be one as the
  // caller said; the parser does not call it.
  result = ParseHeader(stream, reinterpret_cast<IQelReceptorMediaInfo*>(mediaInfoReceptor_.get()), format);
  if (Failed(result)) return result;

  Offer offer = MakeOffer(*format);
  if (!soundReceptor_) return kOk;  // the record is filled; there is no one to deliver to

  result = soundReceptor()->NegotiateFormat(1, &offer.frameRate, 0, 1, &offer.bitsPerSample, 2, offer.types, 2,
                                            offer.compressors);
  if (Failed(result)) return result;
  const DeliveryMode mode = ChosenMode(offer);

  if (mode == DeliveryMode::kWholeFile) {
    // Everything from the read's start to the stream's end, header included. iNumBytes
    // keeps the header's data size.
    format->iDataOffset = start;
    int32_t end = 0;
    result = stream->GetEnd(&end);
    if (Failed(result)) return result;
    format->iDataSize = WrappingSub(end, start);
  } else {
    format->iDataOffset = WrappingAdd(format->iDataOffset, start);
  }

  // Released after soundStream on every ending.
  HostRef<IQelSoundServices> sound;
  result = Deliver(stream, start, mode == DeliveryMode::kDecode, format, &sound);
  ReleaseSoundStream();
  return result;
}

QelResult AU_IQelStreamReader::Deliver(IQelByteStream* stream, int32_t start, bool decode, SoundFormat* format,
                                       HostRef<IQelSoundServices>* sound) {
  QelResult result = CreateHostObject(hostServices(), SoundServicesClassId, sound);
  if (Failed(result)) return result;
  result = (*sound)->NewSoundStream(format, stream, 1, 1, soundStream_.Out());
  if (Failed(result)) return result;
  result = soundStream_->Open(kOpenModeRead, kOpenFlagSoundData);
  if (Failed(result)) return result;
  result = soundStream_->SetPosition(0);
  if (Failed(result)) return result;
  if (decode) {
    result = AttachDecoder();
    if (Failed(result)) return result;
  }

  // The receptor is told where the read began.
  format->iDataOffset = start;
  result = soundReceptor()->SetSoundFormat(format);
  if (Failed(result)) return result;
  return HandOver();
}

QelResult AU_IQelStreamReader::HandOver() {
  if (receptorKind_ == IID_IQelReceptorSoundBuffer) {
    int32_t count = 0;
    const QelResult result = soundStream_->GetEnd(&count);
    if (Failed(result)) return result;
    return PumpBuffers(soundStream_.get(), static_cast<IQelReceptorSoundBuffer*>(soundReceptor_.get()),
                       static_cast<uint32_t>(count));
  }
  if (receptorKind_ == IID_IQelReceptorSoundStream)
    return static_cast<IQelReceptorSoundStream*>(soundReceptor_.get())->SetSoundStream(soundStream_.get());
  return ErrBadParameter;  // AddReceptor stores no other kind
}

void AU_IQelStreamReader::ReleaseSoundStream() { soundStream_.Reset(); }

QelResult AU_IQelStreamReader::ParseHeader(IQelByteStream* stream, IQelReceptorMediaInfo*, SoundFormat* format) {
  // The media-information receptor is accepted for the host's sake; the header has
  // nothing to tell it.
  return ParseAuHeader(stream, hostServices(), format);
}

QelResult AU_IQelStreamReader::ReservedPair8(int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedPair9(int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedTriple10(int32_t, int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedPair11(int32_t, int32_t) { return kOk; }

// The loop relies on each Read delivering between 1 and the bytes still due. A Read
// that succeeds with 0 bytes has run out of sound before the count: ErrEndOfData. One
// that claims more than is due or more than the buffer holds cannot be trusted:
// ErrBadParameter. Either ends the loop as a failed Read does, without committing the
// buffer.
QelResult AU_IQelStreamReader::PumpBuffers(IQelByteStream* stream, IQelReceptorSoundBuffer* receptor, uint32_t count) {
  uint32_t remaining = count;
  while (remaining != 0) {
    void* buffer = nullptr;
    uint32_t size = 0;
    QelResult result = receptor->RequestBuffer(remaining, &buffer, &size);
    if (Failed(result)) return result;
    uint32_t got = 0;
    result = stream->Read(buffer, size, &got);
    if (Failed(result)) return result;
    if (got == 0) return ErrEndOfData;
    if (got > remaining || got > size) return ErrBadParameter;
    result = receptor->CommitBuffer(buffer, got);
    if (Failed(result)) return result;
    remaining -= got;
  }
  return kOk;
}

QelResult AU_IQelStreamReader::AttachDecoder() {
  HostRef<IQelSoundServices> sound;
  QelResult result = CreateHostObject(hostServices(), SoundServicesClassId, &sound);
  if (Failed(result)) return result;

  SoundFormat* format = InstanceSoundFormat(owner());
  // The host rewrites the record as the description of its output; the compressor is
  // passed as a copy so that it cannot change under the host while it is read.
  const ClassId compressor = format->Compressor;
  HostRef<IQelByteStream> decoded;
  result = sound->NewDecodingStream(&compressor, format, soundStream_.get(), 0, format, decoded.Out());
  if (Failed(result)) return result;

  // The coded stream goes before the decoded one is shared (decoded holds it the while);
  // decoded's own reference goes at the end of the call.
  soundStream_.Reset();
  soundStream_ = HostRef<IQelByteStream>::Share(decoded.get());
  return soundStream_->Open(kOpenModeRead, kOpenFlagSoundData);
}

QelResult QEL_CALL Construct_AU_IQelStreamReader(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelStreamReader>(instance, interfaceOut);
}
