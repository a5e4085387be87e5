#include "minihost/sndfile/sndfile_reader.h"

#include "frame/host_ref.h"
#include "minihost/host_context.h"
#include "minihost/minihost.h"

namespace minihost {

QelResult SndfileReader::Create(HostContext& context, const std::string& path, SndfileReader** out,
                                std::string* errorOut) {
  *out = nullptr;
  SndfileSoundStream* stream = nullptr;
  if (QelResult r = SndfileSoundStream::OpenFile(context, path, &stream, errorOut)) return r;
  *out = new SndfileReader(context, path, stream);
  return kOk;
}

SndfileReader::SndfileReader(HostContext& context, std::string path, SndfileSoundStream* first)
    : HostObject(context), path_(std::move(path)), info_(first->info()), unread_(first) {}

SndfileReader::~SndfileReader() {
  if (unread_) unread_->Release();
}

QelResult SndfileReader::CountReceptorKinds(int32_t* countOut) {
  if (QelResult r = Check(HostOp::kReserved)) return r;
  *countOut = 1;
  return kOk;
}

QelResult SndfileReader::GetReceptorKind(int32_t index, InterfaceId* kindOut) {
  if (QelResult r = Check(HostOp::kReserved)) return r;
  if (index != 0) return ErrBadParameter;
  *kindOut = IID_IQelReceptorSoundStream;
  return kOk;
}

QelResult SndfileReader::SetMediaItem(IQelMediaItem* item) {
  if (QelResult r = Check(HostOp::kReserved)) return r;
  if (!item) return ErrBadParameter;
  char name[4096];
  if (QelResult r = item->GetName(name, sizeof name)) return r;
  path_ = name;
  if (unread_) unread_->Release();
  unread_ = nullptr;
  return kOk;
}

QelResult SndfileReader::SetImportOptions(IQelValueDict*) { return Check(HostOp::kReserved); }

QelResult SndfileReader::GetImportOptions(IQelValueDict** dictOut) { return NewDefaultImportOptions(dictOut); }

// No options of its own: an empty dictionary, as the services make one.
QelResult SndfileReader::NewDefaultImportOptions(IQelValueDict** dictOut) {
  *dictOut = nullptr;
  if (QelResult r = Check(HostOp::kReserved)) return r;
  HostRef<IQelSoundServices> sound;
  if (QelResult r = context().services()->CreateInstance(&SoundServicesClassId, &IID_IQelSoundServices,
                                                         sound.OutVoid()))
    return r;
  return sound->NewDict(dictOut);
}

QelResult SndfileReader::GetIndexedValue(int32_t, int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult SndfileReader::CheckPair(int32_t, int32_t) { return StatusNoCommonReceptor; }

QelResult SndfileReader::GetSingleValue(int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult SndfileReader::GetIndexedText(int32_t, char* textOut, int32_t* lengthOut) {
  *lengthOut = 0;
  textOut[0] = '\0';
  return ErrBadParameter;
}

QelResult SndfileReader::SetSingleValue(int32_t) { return ErrBadParameter; }

QelResult SndfileReader::OpenSourceStream(IQelMediaItem*, IQelByteStream** streamOut) {
  *streamOut = nullptr;
  return E_NOTIMPL;
}

QelResult SndfileReader::TakeStream(SndfileSoundStream** out) {
  if (unread_) {
    *out = unread_;
    unread_ = nullptr;
    return kOk;
  }
  std::string error;
  return SndfileSoundStream::OpenFile(context(), path_, out, &error);
}

// As any reader of the host: agree on the form, tell the format, hand over the stream.
// The receptor is taken as the kind says it is, as the module's readers take it: asking
// it for the interface could give another object of its instance.
QelResult SndfileReader::ReadToReceptor(IQelUnknown* receptorObject, const InterfaceId* kind) {
  if (QelResult r = Check(HostOp::kReserved)) return r;
  if (!receptorObject) return ErrBadParameter;
  if (*kind != IID_IQelReceptorSoundStream) return ErrReceptorNotSupported;
  auto* receptor = static_cast<IQelReceptorSoundStream*>(receptorObject);

  SndfileSoundStream* opened = nullptr;
  if (QelResult r = TakeStream(&opened)) return r;
  HostRef<SndfileSoundStream> stream(opened);
  info_ = stream->info();
  stream->SetReadObserver(observer_);

  // Linear sound in the host's layout is the only form offered.
  int32_t frameRate = info_.frameRate;
  int32_t bits = info_.bitsPerSample;
  ClassId types[1] = {NullId};
  ClassId compressors[1] = {NullId};
  if (QelResult r = receptor->NegotiateFormat(1, &frameRate, 0, 1, &bits, 1, types, 1, compressors)) return r;
  if (!IsNullId(compressors[0])) return ErrNoCommonReceptor;

  const SoundFormat format = MakeHostPcmFormat(info_.frameRate, info_.channels, info_.bitsPerSample, info_.DataSize());
  if (QelResult r = receptor->SetSoundFormat(&format)) return r;
  if (QelResult r = stream->Open(kOpenModeRead, kOpenFlagSoundData)) return r;
  return receptor->SetSoundStream(stream.get());
}

}  // namespace minihost
