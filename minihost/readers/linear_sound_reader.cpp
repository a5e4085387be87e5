/*
 * Carries the linear sound of a derived reader to a sound-stream receptor. SetMediaItem settles
 * the file, either already open or known by path alone, and InputFile opens the latter when it is
 * first needed. ReadToReceptor then gets the sound from the derived OpenSound, negotiates, sends
 * the format and hands over the stream. Calls for indexed or single values are refused.
 */
#include "minihost/readers/linear_sound_reader.h"

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host_classes.h"
#include "minihost/host_context.h"
#include "minihost/host_iids.h"
#include "minihost/host_results.h"
#include "minihost/sample_layout.h"
#include "minihost/services/file_media_item.h"

namespace minihost {

QelResult LinearSoundReader::CountReceptorKinds(int32_t* countOut) {
  return Serve(HostOp::kReserved, [&]() -> QelResult {
    *countOut = 1;
    return kOk;
  });
}

QelResult LinearSoundReader::GetReceptorKind(int32_t index, InterfaceId* kindOut) {
  return Serve(HostOp::kReserved, [&]() -> QelResult {
    if (index != 0) return ErrBadParameter;
    *kindOut = IID_IQelReceptorSoundStream;
    return kOk;
  });
}

QelResult LinearSoundReader::SetMediaItem(IQelMediaItem* item) {
  return Serve(HostOp::kReserved, [&]() -> QelResult {
    if (!item) return ErrBadParameter;
    QelResult failure;
    // A failure ends the call, while a null result without one falls through to the name, as does
    // a host item that has no open file.
    const auto* open = FindHostObject<FileMediaItem>(item, IID_HostFileItem, &failure);
    if (failure != kOk) return failure;
    if (open != nullptr && open->file() != nullptr) {
      file_ = open->file();
      path_ = file_->name();
    } else {
      char name[4096];
      // A failure here returns before any member changes, so the reader keeps its previous file.
      if (QelResult r = item->GetName(name, sizeof name)) return r;
      path_ = name;
      // InputFile prefers file_ to path_, so a file left here would be read in place of the newly
      // named one.
      file_.reset();
    }
    PathChanged();
    return kOk;
  });
}

QelResult LinearSoundReader::InputFile(std::shared_ptr<ReadableFile>* out) {
  // A path that cannot be opened is reported here, at the read, and not by SetMediaItem. A failed
  // open leaves file_ null, so the next call tries again.
  if (file_ == nullptr) {
    int error = 0;
    file_ = ReadableFile::Open(path_, &error);
    if (file_ == nullptr) return ReadableFile::OpenFailure(error);
  }
  *out = file_;
  return kOk;
}

// Accepts any dictionary, null included, and ignores it.
QelResult LinearSoundReader::SetImportOptions(IQelValueDict*) {
  return Serve(HostOp::kReserved, []() -> QelResult { return kOk; });
}

QelResult LinearSoundReader::GetImportOptions(IQelValueDict** dictOut) { return NewDefaultImportOptions(dictOut); }

// No options of its own: an empty dictionary, as the services make one.
QelResult LinearSoundReader::NewDefaultImportOptions(IQelValueDict** dictOut) {
  *dictOut = nullptr;
  return Serve(HostOp::kReserved, [&]() -> QelResult {
    HostRef<IQelSoundServices> sound;
    if (QelResult r =
            context().services()->CreateInstance(&SoundServicesClassId, &IID_IQelSoundServices, sound.OutVoid()))
      return r;
    return sound->NewDict(dictOut);
  });
}

QelResult LinearSoundReader::GetIndexedValue(int32_t, int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult LinearSoundReader::CheckPair(int32_t, int32_t) { return StatusNoCommonReceptor; }

QelResult LinearSoundReader::GetSingleValue(int32_t* valueOut) {
  *valueOut = 0;
  return ErrBadParameter;
}

QelResult LinearSoundReader::GetIndexedText(int32_t, char* textOut, int32_t* lengthOut) {
  *lengthOut = 0;
  // Written although the call is refused, so textOut needs room for at least one character.
  textOut[0] = '\0';
  return ErrBadParameter;
}

QelResult LinearSoundReader::SetSingleValue(int32_t) { return ErrBadParameter; }

QelResult LinearSoundReader::OpenSourceStream(IQelMediaItem*, IQelByteStream** streamOut) {
  *streamOut = nullptr;
  return E_NOTIMPL;
}

// As any reader of the host: agree on the form, tell the format, hand over the stream.
// The receptor is taken as the kind says it is, as the module's readers take it: asking
// it for the interface could give another object of its instance.
QelResult LinearSoundReader::ReadToReceptor(IQelUnknown* receptorObject, const InterfaceId* kind) {
  return Serve(HostOp::kReserved, [&]() -> QelResult {
    if (!receptorObject) return ErrBadParameter;
    if (*kind != IID_IQelReceptorSoundStream) return ErrReceptorNotSupported;
    auto* receptor = static_cast<IQelReceptorSoundStream*>(receptorObject);

    LinearSound sound;
    if (QelResult r = OpenSound(&sound)) return r;

    // Linear sound in the host's layout is the only form offered.
    int32_t frameRate = sound.frameRate;
    int32_t bits = sound.bitsPerSample;
    ClassId types[1] = {NullId};
    ClassId compressors[1] = {NullId};
    if (QelResult r = receptor->NegotiateFormat(1, &frameRate, 0, 1, &bits, 1, types, 1, compressors)) return r;
    // A null id means no compressor, the one choice offered; any other would need encoded data,
    // which this reader does not make.
    if (!IsNullId(compressors[0])) return ErrNoCommonReceptor;

    SoundFormat format = MakeHostPcmFormat(sound.frameRate, sound.channels, sound.bitsPerSample, sound.dataSize);
    // HasFloatSamples looks at the type alone, so without this 32-bit floats would pass for
    // integers. The derived sizes depend on the width and stay right.
    if (sound.floating) format.SampleType = HostFloatSampleType;
    if (QelResult r = receptor->SetSoundFormat(&format)) return r;
    // Opened only after the receptor has taken the format, so that SetSoundStream receives a
    // stream ready to read.
    if (QelResult r = sound.stream->Open(kOpenModeRead, kOpenFlagSoundData)) return r;
    return receptor->SetSoundStream(sound.stream.get());
  });
}

}  // namespace minihost
