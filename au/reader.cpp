#include "au/reader.h"

#include "au/au_format.h"
#include "au/au_header.h"
#include "frame/class_hooks.h"
#include "frame/create_host_object.h"
#include "frame/host_ref.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

// The sound receptor kinds the stream reader fills, in the order they are offered.
constexpr const InterfaceId* kReceptorKinds[] = {&IID_IQelReceptorSoundStream, &IID_IQelReceptorSoundBuffer};
constexpr int32_t kReceptorKindCount = 2;

// The byte stream of one ReadToReceptor: closed at the end unless it was open already,
// then released.
class SourceStream {
 public:
  SourceStream() = default;
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;
  ~SourceStream() {
    if (ref_ && closeAtEnd_) ref_->Close();  // nothing to be done about a failed Close
  }

  IQelByteStream** Out() { return ref_.Out(); }
  IQelByteStream* get() const { return ref_.get(); }

  // Opening a stream that is open already is no failure: it is read and left open.
  QelResult Open() {
    const QelResult result = ref_->Open(kOpenModeRead, kOpenFlagMediaData);
    if (result != ErrAlreadyOpen) return result;
    closeAtEnd_ = false;
    return kOk;
  }

 private:
  HostRef<IQelByteStream> ref_;
  bool closeAtEnd_ = true;
};

// The receptor's media-information side, or nothing when it has none.
QelResult QueryMediaInfo(IQelUnknown* receptor, HostRef<IQelReceptorMediaInfo>* mediaInfo) {
  const QelResult result = receptor->QueryInterface(&IID_IQelReceptorMediaInfo, mediaInfo->OutVoid());
  if (result != ErrNoInterface) return result;
  mediaInfo->Reset();
  return kOk;
}

MediaRequest AuMediaRequest() {
  MediaRequest request{};
  request.cfFormat = 0;  // LookupFormatCode writes the host's code for the AU format
  request.ptd = nullptr;
  request.dwAspect = 1;  // the content itself
  request.lindex = -1;
  request.tymed = 0x7FFFFFFF;  // any medium
  return request;
}

}  // namespace

AU_IQelReader::AU_IQelReader(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelReader::~AU_IQelReader() = default;

QelResult AU_IQelReader::CountReceptorKinds(int32_t* countOut) {
  *countOut = kReceptorKindCount;
  return kOk;
}

QelResult AU_IQelReader::GetReceptorKind(int32_t index, InterfaceId* kindOut) {
  if (index < 0 || index >= kReceptorKindCount) return ErrBadParameter;
  *kindOut = *kReceptorKinds[index];
  return kOk;
}

QelResult AU_IQelReader::SetMediaItem(IQelMediaItem* item) {
  mediaItem_ = HostRef<IQelMediaItem>::Share(item);
  return kOk;
}

QelResult AU_IQelReader::SetImportOptions(IQelValueDict*) { return kOk; }

QelResult AU_IQelReader::GetImportOptions(IQelValueDict** dictOut) { return NewDefaultImportOptions(dictOut); }

// AU import has no options: a new empty dictionary each time.
QelResult AU_IQelReader::NewDefaultImportOptions(IQelValueDict** dictOut) {
  *dictOut = nullptr;
  HostRef<IQelSoundServices> sound;
  const QelResult created = CreateHostObject(hostServices(), SoundServicesClassId, &sound);
  if (Failed(created)) return created;
  const QelResult result = sound->NewDict(dictOut);
  if (Failed(result) && *dictOut) {
    (*dictOut)->Release();
    *dictOut = nullptr;
  }
  return result;
}

QelResult AU_IQelReader::GetIndexedValue(int32_t, int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult AU_IQelReader::CheckPair(int32_t, int32_t) { return StatusNoCommonReceptor; }

QelResult AU_IQelReader::GetSingleValue(int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult AU_IQelReader::GetIndexedText(int32_t, char* textOut, int32_t* lengthOut) {
  *lengthOut = 0;
  textOut[0] = '\0';
  return ErrBadParameter;
}

QelResult AU_IQelReader::SetSingleValue(int32_t) { return ErrBadParameter; }

QelResult AU_IQelReader::ReadToReceptor(IQelUnknown* receptor, const InterfaceId* kind) {
  // There is nothing to ask for its media-information side, nor to fill.
  if (!receptor) return ErrBadParameter;

  // Declared so that they go in this order: the byte stream (closed, then released),
  // the media-information receptor, the stream reader.
  HostRef<IQelStreamReader> streamReader;
  HostRef<IQelReceptorMediaInfo> mediaInfo;
  SourceStream source;

  QelResult result = QueryMediaInfo(receptor, &mediaInfo);
  if (Failed(result)) return result;
  if (mediaInfo) {
    result = mediaInfo->SetClient(receptor);
    if (Failed(result)) return result;
  }

  result = OpenSourceStream(mediaItem_.get(), source.Out());
  if (Failed(result)) return result;
  result = source.Open();
  if (Failed(result)) return result;

  result = QueryInterface(&IID_IQelStreamReader, streamReader.OutVoid());
  if (Failed(result)) return result;
  result = streamReader->AddReceptor(receptor, kind);
  if (Failed(result)) return result;
  if (mediaInfo) {
    result = streamReader->AddReceptor(mediaInfo.get(), &IID_IQelReceptorMediaInfo);
    if (Failed(result)) return result;
  }
  return streamReader->ReadStream(source.get());
}

QelResult AU_IQelReader::OpenSourceStream(IQelMediaItem* item, IQelByteStream** streamOut) {
  HostRef<IQelMediaServices> media;
  QelResult result = CreateHostObject(hostServices(), MediaServicesClassId, &media);
  if (Failed(result)) return result;
  HostRef<IQelMediaFormats> formats;
  result = CreateHostObject(hostServices(), MediaServicesClassId, &formats);
  if (Failed(result)) return result;

  MediaRequest request = AuMediaRequest();
  result = formats->LookupFormatCode(kAuMediaFormatName, &request);
  if (Failed(result)) return result;
  return media->OpenItemForReading(item, &request, streamOut);
}

QelResult QEL_CALL Construct_AU_IQelReader(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelReader>(instance, interfaceOut);
}
