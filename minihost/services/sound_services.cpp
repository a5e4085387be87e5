/*
 * Makes value dictionaries, carries sound formats into and out of them, looks up compressors in
 * the context's Registry, and opens streams that decode, convert or wrap sound. The methods here
 * check arguments and pass the work on to helpers such as PutFormat, OpenDecodingStage and
 * BuildExportConverter, whose results go back to the caller. NewDictFromFormat and the three calls
 * that make streams set their output pointer to null before looking at the other arguments, so a
 * refused argument does not leave an old pointer there.
 */
#include "minihost/services/sound_services.h"

#include "frame/host_ref.h"
#include "minihost/codecs/codec_stage.h"
#include "minihost/convert/export_converter.h"
#include "minihost/host_context.h"
#include "minihost/service_entry.h"
#include "minihost/services/format_dict.h"
#include "minihost/services/value_dict.h"
#include "minihost/streams/sound_data_stream.h"

namespace minihost {

QelResult QEL_CALL SoundServices::NewDict(IQelValueDict** dictOut) {
  return Serve(HostOp::kNewDict, [&]() -> QelResult {
    if (dictOut == nullptr) return ErrBadParameter;
    *dictOut = new ValueDict(context());
    return kOk;
  });
}

QelResult QEL_CALL SoundServices::NewDictFromFormat(const SoundFormat* format, IQelValueDict** dictOut) {
  return Serve(HostOp::kNewDictFromFormat, [&]() -> QelResult {
    if (dictOut == nullptr) return ErrBadParameter;
    *dictOut = nullptr;
    if (format == nullptr) return ErrBadParameter;
    // The dictionary stays in this local reference until PutFormat has succeeded, so the caller
    // sees either a finished dictionary or null. Detach then hands the reference over.
    HostRef<IQelValueDict> dict(new ValueDict(context()));
    if (QelResult r = PutFormat(dict.get(), *format, context().registry())) return r;
    *dictOut = dict.Detach();
    return kOk;
  });
}

QelResult QEL_CALL SoundServices::FormatToDict(const SoundFormat* format, IQelValueDict** dictRef) {
  return Serve(HostOp::kFormatToDict, [&]() -> QelResult {
    // Nothing is created here, unlike in NewDictFromFormat: dictRef must already point to a
    // dictionary, which is filled in place, and the pointer itself is left as it was.
    if (format == nullptr || dictRef == nullptr || *dictRef == nullptr) return ErrBadParameter;
    return PutFormat(*dictRef, *format, context().registry());
  });
}

QelResult QEL_CALL SoundServices::DictToFormat(IQelValueDict* dict, SoundFormat* formatOut) {
  return Serve(HostOp::kDictToFormat, [&]() -> QelResult { return GetFormat(dict, formatOut); });
}

// The Reserved methods go through ServiceEntry instead of Serve, so they pass no HostOp, and they
// answer E_NOTIMPL without touching any state.
QelResult QEL_CALL SoundServices::Reserved7() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL SoundServices::Reserved8() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL SoundServices::Reserved9() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL SoundServices::Reserved13() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL SoundServices::Reserved14() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL SoundServices::Reserved15() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}

QelResult QEL_CALL SoundServices::LookupCompressorCode(const ClassId* compressorId, const ClassId* familyId, int32_t,
                                                       int32_t, int32_t* codeOut) {
  return Serve(HostOp::kLookupCompressorCode, [&]() -> QelResult {
    if (compressorId == nullptr || familyId == nullptr || codeOut == nullptr) return ErrBadParameter;
    // A code belongs to a compressor within one family, so a compressor known under another family
    // still gives ErrFormatNotSupported. The two unnamed integers play no part in the search.
    return context().registry().FindCompressorCode(*compressorId, *familyId, codeOut) ? kOk : ErrFormatNotSupported;
  });
}

QelResult QEL_CALL SoundServices::LookupCompressorId(int32_t, int32_t code, const SoundFormat* format,
                                                     ClassId* compressorIdOut) {
  return Serve(HostOp::kLookupCompressorId, [&]() -> QelResult {
    if (format == nullptr || compressorIdOut == nullptr) return ErrBadParameter;
    // The search writes to a local first, so the caller's id is unchanged when nothing matches.
    // The format's SampleType serves as the family id, and it is the one field of the format read
    // here.
    ClassId found;
    if (!context().registry().FindCompressorId(code, format->SampleType, &found)) return ErrFormatNotSupported;
    *compressorIdOut = found;
    return kOk;
  });
}

QelResult QEL_CALL SoundServices::NewDecodingStream(const ClassId* compressorId, const SoundFormat* sourceFormat,
                                                    IQelByteStream* source, int32_t, SoundFormat* outputFormat,
                                                    IQelByteStream** streamOut) {
  return Serve(HostOp::kNewDecodingStream, [&]() -> QelResult {
    // This pointer is tested apart from the others because it has to be cleared before any of them
    // can cause a refusal.
    if (streamOut == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    if (compressorId == nullptr || sourceFormat == nullptr || source == nullptr || outputFormat == nullptr)
      return ErrBadParameter;
    // A null id is a readable argument that names no compressor, so it is answered as an
    // unsupported format and not as a bad parameter, before any stage is opened.
    if (IsNullId(*compressorId)) return ErrFormatNotSupported;
    return OpenDecodingStage(context(), *compressorId, *sourceFormat, source, outputFormat, streamOut);
  });
}

QelResult QEL_CALL SoundServices::NewExportConverter(const SoundFormat* sourceFormat, IQelByteStream* source,
                                                     const ClassId* targetFamilyId, IQelValueDict* options,
                                                     SoundFormat* outputFormat, IQelByteStream** streamOut) {
  return Serve(HostOp::kNewExportConverter, [&]() -> QelResult {
    if (streamOut == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    if (sourceFormat == nullptr || source == nullptr || outputFormat == nullptr) return ErrBadParameter;
    // The target family is optional: a null pointer and a pointer to NullId reach
    // BuildExportConverter as the same value. The options are passed on as given, null included.
    const ClassId family = targetFamilyId != nullptr ? *targetFamilyId : NullId;
    return BuildExportConverter(context(), *sourceFormat, source, family, options, outputFormat, streamOut);
  });
}

QelResult QEL_CALL SoundServices::NewSoundStream(const SoundFormat* format, IQelByteStream* byteStream, int32_t,
                                                 int32_t, IQelByteStream** streamOut) {
  return Serve(HostOp::kNewSoundStream, [&]() -> QelResult {
    if (streamOut == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    // Only the format is tested, since it is dereferenced below; byteStream goes on as it came,
    // and a null one is for SoundDataStream::Create to judge.
    if (format == nullptr) return ErrBadParameter;
    return SoundDataStream::Create(context(), *format, byteStream, streamOut);
  });
}

}  // namespace minihost
