#include "au/receptor_sound_stream.h"

#include "frame/class_hooks.h"
#include "frame/create_host_object.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

// Leaves the first NullId among the first count entries in entry 0, so that the
// source hands over its sound as it is (no type, no compressor) whenever it can.
void PreferNullId(int32_t count, ClassId* ids) {
  for (int32_t i = 0; i < count; ++i) {
    if (IsNullId(ids[i])) {
      ids[0] = ids[i];
      return;
    }
  }
}

// Hands out the field's object with a reference for the caller; a null out address skips it.
template <class T>
void HandOut(const HostRef<T>& field, T** out) {
  if (out == nullptr) return;
  *out = field.get();
  if (*out != nullptr) (*out)->AddRef();
}

}  // namespace

QelResult QEL_CALL Construct_AU_IQelReceptorSoundStream(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelReceptorSoundStream>(instance, interfaceOut);
}

AU_IQelReceptorSoundStream::AU_IQelReceptorSoundStream(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelReceptorSoundStream::~AU_IQelReceptorSoundStream() {
  soundStream_.Reset();
  formatDict_.Reset();
  extra_.Reset();
}

QelResult QEL_CALL AU_IQelReceptorSoundStream::SetClient(IQelUnknown*) { return kOk; }

QelResult QEL_CALL AU_IQelReceptorSoundStream::Notify(int32_t) { return kOk; }

// The frame-rate and sample-size offers are not read: the export converter reshapes
// whatever arrives.
QelResult QEL_CALL AU_IQelReceptorSoundStream::NegotiateFormat(int32_t, int32_t*, int32_t, int32_t, int32_t*,
                                                               int32_t typeCount, ClassId* types,
                                                               int32_t compressorCount, ClassId* compressors) {
  PreferNullId(typeCount, types);
  PreferNullId(compressorCount, compressors);
  return kOk;
}

// A second format replaces the first: the dictionary held before is released only
// once the new one has been made, so a failure leaves formatDict as it was.
QelResult QEL_CALL AU_IQelReceptorSoundStream::SetSoundFormat(const SoundFormat* format) {
  HostRef<IQelSoundServices> sound;
  const QelResult created = CreateHostObject(hostServices(), SoundServicesClassId, &sound);
  if (Failed(created)) return created;
  IQelValueDict* made = nullptr;
  const QelResult result = sound->NewDictFromFormat(format, &made);
  if (Failed(result)) return result;  // a failure hands out no dictionary
  formatDict_ = HostRef<IQelValueDict>(made);
  return result;
}

QelResult QEL_CALL AU_IQelReceptorSoundStream::SetSoundStream(IQelByteStream* stream) {
  soundStream_ = HostRef<IQelByteStream>::Share(stream);
  return kOk;
}

QelResult QEL_CALL AU_IQelReceptorSoundStream::SetExtra(IQelUnknown* extra) {
  extra_ = HostRef<IQelUnknown>::Share(extra);
  return kOk;
}

QelResult QEL_CALL AU_IQelReceptorSoundStream::GetReceived(IQelByteStream** soundStreamOut,
                                                           IQelValueDict** formatDictOut, IQelUnknown** extraOut) {
  HandOut(soundStream_, soundStreamOut);
  HandOut(formatDict_, formatDictOut);
  HandOut(extra_, extraOut);
  return kOk;
}
