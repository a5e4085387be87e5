#include "au/writer.h"

#include "au/au_file_writer.h"
#include "frame/class_hooks.h"
#include "frame/create_host_object.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

constexpr int32_t kDefaultCompressorCount = 2;
constexpr int32_t kDefaultFrameRate = 8000;
constexpr int32_t kDefaultNumChannels = 1;
constexpr int32_t kDefaultBitsPerSample = 8;

// The compressors the export may use: mu-law, and none at all.
struct CompressorList {
  ClassId ids[kDefaultCompressorCount];
};
constexpr CompressorList kDefaultCompressors = {{UlawClassId, NullId}};
static_assert(sizeof(CompressorList) == 32, "two 16-byte identifiers");

QelResult PutDefaultExportOptions(IQelValueDict* dict) {
  struct Entry {  // the pointers first, so that no padding sits between the fields
    const char* key;
    const void* value;
    int32_t type;
    int32_t size;
  };
  const Entry entries[] = {
      {"NumCompressors", &kDefaultCompressorCount, kDictInteger, 4},
      {"ListCompressors", &kDefaultCompressors, kDictBytes, 32},
      {"PrefCompressor", &UlawClassId, kDictId, 16},
      {"PrefFrameRate", &kDefaultFrameRate, kDictInteger, 4},
      {"PrefNumChannels", &kDefaultNumChannels, kDictInteger, 4},
      {"PrefBitsSample", &kDefaultBitsPerSample, kDictInteger, 4},
  };
  for (const Entry& e : entries) {
    const QelResult r = dict->Put(e.type, e.value, e.size, e.key);
    if (Failed(r)) return r;
  }
  return kOk;
}

// 0 when one of the source's receptor kinds is a sound stream, ErrNoCommonReceptor
// when none is, or the source's own failure.
QelResult FindSoundStreamKind(IQelReader* source) {
  int32_t count = 0;
  QelResult r = source->CountReceptorKinds(&count);
  if (Failed(r)) return r;
  for (int32_t i = 0; i < count; ++i) {
    InterfaceId kind = NullId;
    r = source->GetReceptorKind(i, &kind);
    if (Failed(r)) return r;
    if (kind == IID_IQelReceptorSoundStream) return kOk;
  }
  return ErrNoCommonReceptor;
}

}  // namespace

QelResult QEL_CALL Construct_AU_IQelWriter(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelWriter>(instance, interfaceOut);
}

AU_IQelWriter::AU_IQelWriter(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelWriter::~AU_IQelWriter() {
  source_.Reset();
  exportOptions_.Reset();
}

QelResult AU_IQelWriter::Construct() { return NewDefaultExportOptions(exportOptions_.Out()); }

QelResult QEL_CALL AU_IQelWriter::CountReceptorKinds(int32_t* countOut) {
  if (countOut == nullptr) return ErrBadParameter;
  *countOut = 1;
  return kOk;
}

QelResult QEL_CALL AU_IQelWriter::GetReceptorKind(int32_t index, InterfaceId* kindOut) {
  if (index != 0 || kindOut == nullptr) return ErrBadParameter;
  *kindOut = IID_IQelReceptorSoundStream;
  return kOk;
}

// A source that fails or cannot fill a sound stream leaves the held source in place.
QelResult QEL_CALL AU_IQelWriter::SetSource(IQelReader* source) {
  if (source == nullptr) return ErrBadParameter;
  const QelResult r = FindSoundStreamKind(source);
  if (Failed(r)) return r;
  source_ = HostRef<IQelReader>::Share(source);
  return kOk;
}

// The converter always needs options, so a null dictionary is refused and the held
// options stay.
QelResult QEL_CALL AU_IQelWriter::SetExportOptions(IQelValueDict* options) {
  if (options == nullptr) return ErrBadParameter;
  exportOptions_ = HostRef<IQelValueDict>::Share(options);
  return kOk;
}

QelResult QEL_CALL AU_IQelWriter::GetExportOptions(IQelValueDict** optionsOut) {
  if (optionsOut == nullptr) return ErrBadParameter;
  *optionsOut = exportOptions_.get();
  if (*optionsOut != nullptr) (*optionsOut)->AddRef();
  return kOk;
}

QelResult QEL_CALL AU_IQelWriter::NewDefaultExportOptions(IQelValueDict** optionsOut) {
  if (optionsOut == nullptr) return ErrBadParameter;
  *optionsOut = nullptr;
  HostRef<IQelSoundServices> sound;
  QelResult r = CreateHostObject(hostServices(), SoundServicesClassId, &sound);
  if (Failed(r)) return r;
  HostRef<IQelValueDict> dict;
  r = sound->NewDict(dict.Out());
  if (Succeeded(r)) r = PutDefaultExportOptions(dict.get());
  if (Failed(r)) return r;  // the half-made dictionary goes with dict
  *optionsOut = dict.Detach();
  return kOk;
}

QelResult QEL_CALL AU_IQelWriter::GetIndexedValue(int32_t, int32_t* valueOut) {
  if (valueOut == nullptr) return ErrBadParameter;
  *valueOut = 0;
  return kOk;
}

QelResult QEL_CALL AU_IQelWriter::GetSingleValue(int32_t* valueOut) {
  if (!source_ || valueOut == nullptr) return ErrBadParameter;
  *valueOut = -1;
  return kOk;
}

// The stream is flushed, closed and released whatever happened once it was obtained,
// so a media item is never left open. A stream that writes through a buffer may report
// a failed write only when it is flushed or closed: the export's last bytes did not
// reach the item, and that is the export's failure. Without a source nothing is
// exported, and the item is not even opened for writing.
QelResult QEL_CALL AU_IQelWriter::WriteToMediaItem(IQelMediaItem* item) {
  if (!source_) return ErrBadParameter;
  HostRef<IQelMediaServices> media;
  QelResult r = CreateHostObject(hostServices(), MediaServicesClassId, &media);
  if (Failed(r)) return r;
  IQelByteStream* stream = nullptr;
  r = media->OpenItemForWriting(item, &stream);
  if (Succeeded(r)) r = stream->Open(kOpenModeWrite, kOpenFlagNone);
  if (Succeeded(r)) r = WriteToStream(stream);
  if (stream != nullptr) {
    const QelResult flushed = stream->Flush();
    const QelResult closed = stream->Close();
    stream->Release();
    if (Succeeded(r)) r = Failed(flushed) ? flushed : closed;
  }
  return r;
}

// Without a source there is nothing to read: refused before the receptor is asked for.
QelResult QEL_CALL AU_IQelWriter::WriteToStream(IQelByteStream* target) {
  if (!source_ || target == nullptr) return ErrBadParameter;
  HostRef<IQelReceptorSoundStream> receptor;
  HostRef<IQelByteStream> soundStream;
  HostRef<IQelValueDict> formatDict;
  HostRef<IQelUnknown> extra;
  QelResult r = QueryAs(this, receptor.Out());
  if (Succeeded(r)) r = receptor->SetClient(this);
  if (Succeeded(r)) r = source_->ReadToReceptor(receptor.get(), &IID_IQelReceptorSoundStream);
  if (Succeeded(r)) r = receptor->GetReceived(soundStream.Out(), formatDict.Out(), extra.Out());
  if (Succeeded(r)) r = WriteAuFile(soundStream.get(), formatDict.get(), extra.get(), target);
  receptor.Reset();
  soundStream.Reset();
  formatDict.Reset();
  extra.Reset();
  return r;
}

QelResult QEL_CALL AU_IQelWriter::WriteAuFile(IQelByteStream* soundStream, IQelValueDict* formatDict, IQelUnknown*,
                                              IQelByteStream* target) {
  return ::WriteAuFile(hostServices(), this, soundStream, formatDict, target);
}
