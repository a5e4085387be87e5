// Doubles for the export path: sound services whose conversion is scripted and a
// source reader that fills the receptor it is given (the media services that hand
// out the target stream are tests/support's).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"
#include "tests/support/media_services_double.h"
#include "tests/support/memory_value_dict.h"

// Sound services of the export: NewDict and NewDictFromFormat hand out dictionaries
// of their own pool; DictToFormat gives sourceFormat; NewExportConverter hands out
// converter and rewrites the record to convertedFormat.
class ExportSoundServices final : public Counted<IQelSoundServices> {
 public:
  // A deque keeps its elements in place when it grows at the end, so pointers already handed out
  // stay valid; a vector could move them. The index is the order of handing out, counted over
  // NewDict and NewDictFromFormat together.
  std::deque<MemoryValueDict> dicts;  // every dictionary handed out, alive for the test
  SoundFormat sourceFormat{};
  SoundFormat convertedFormat{};
  IQelByteStream* converter = nullptr;
  int32_t compressorCode = 1;
  // Copied into a dictionary when NewDict hands it out, so it has to be set before that call.
  // Dictionaries from NewDictFromFormat don't get it.
  int32_t newDictFailPutAt = -1;  // a dictionary from NewDict fails this Put (0-based)

  // A failing value here makes its call return before it writes the out parameter or takes a
  // reference, so the caller has nothing to give back.
  QelResult newDictResult = kOk;
  QelResult newDictFromFormatResult = kOk;
  QelResult dictToFormatResult = kOk;
  QelResult converterResult = kOk;
  QelResult lookupCodeResult = kOk;

  // What the calls were given.
  std::vector<SoundFormat> formatsForDicts;
  // Kept as a plain address without a reference, for comparison after the call.
  IQelValueDict* dictGivenToDictToFormat = nullptr;
  SoundFormat formatGivenToConverter{};
  IQelByteStream* streamGivenToConverter = nullptr;
  ClassId familyGivenToConverter = NullId;
  IQelValueDict* optionsGivenToConverter = nullptr;
  // True when the caller passes one record as both source and output, so that the converted format
  // replaces the source format in place.
  bool converterGivenSameRecord = false;
  ClassId compressorLookedUp = NullId;
  ClassId familyLookedUp = NullId;
  int32_t lookupCalls = 0;

  CallLog* log = nullptr;
  std::string name = "sound";

  // Covers this object's own count and those of the dictionaries in the pool. The converter
  // belongs to the test, which has to check its count itself.
  bool AllBalanced() const {
    if (!Balanced()) return false;
    for (const MemoryValueDict& d : dicts)
      if (!d.Balanced()) return false;
    return true;
  }

  // Logged before the count goes down, so that the log shows where the release falls among other
  // logged calls.
  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelSoundServices>::Release();
  }
  QelResult QEL_CALL NewDict(IQelValueDict** dictOut) override {
    if (Failed(newDictResult)) return newDictResult;
    // The number is the pool size before the new dictionary is added, and both kinds share it: if
    // the first call is NewDict and the second NewDictFromFormat, the names are options0 and
    // format1.
    MemoryValueDict* d = HandOutDict("options" + std::to_string(dicts.size()));
    d->failPutAt = newDictFailPutAt;
    *dictOut = d;
    return kOk;
  }
  QelResult QEL_CALL NewDictFromFormat(const SoundFormat* format, IQelValueDict** dictOut) override {
    // Recorded ahead of the failure check, so a failed call leaves an entry here but no
    // dictionary, and the two lists can then differ in length.
    formatsForDicts.push_back(*format);
    if (Failed(newDictFromFormatResult)) return newDictFromFormatResult;
    *dictOut = HandOutDict("format" + std::to_string(dicts.size()));
    return kOk;
  }
  QelResult QEL_CALL FormatToDict(const SoundFormat*, IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL DictToFormat(IQelValueDict* dict, SoundFormat* formatOut) override {
    dictGivenToDictToFormat = dict;
    if (Failed(dictToFormatResult)) return dictToFormatResult;
    *formatOut = sourceFormat;
    return kOk;
  }
  QelResult QEL_CALL Reserved7() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved8() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved9() override { return E_NOTIMPL; }
  QelResult QEL_CALL LookupCompressorCode(const ClassId* compressorId, const ClassId* familyId, int32_t, int32_t,
                                          int32_t* codeOut) override {
    // Counting and recording come before the scripted failure, so a test can tell a lookup that
    // failed from one that was not made.
    ++lookupCalls;
    compressorLookedUp = *compressorId;
    familyLookedUp = *familyId;
    if (Failed(lookupCodeResult)) return lookupCodeResult;
    *codeOut = compressorCode;
    return kOk;
  }
  QelResult QEL_CALL LookupCompressorId(int32_t, int32_t, const SoundFormat*, ClassId*) override { return E_NOTIMPL; }
  QelResult QEL_CALL NewDecodingStream(const ClassId*, const SoundFormat*, IQelByteStream*, int32_t, SoundFormat*,
                                       IQelByteStream**) override {
    return E_NOTIMPL;
  }
  QelResult QEL_CALL Reserved13() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved14() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved15() override { return E_NOTIMPL; }
  QelResult QEL_CALL NewExportConverter(const SoundFormat* sourceFormat_, IQelByteStream* source,
                                        const ClassId* targetFamilyId, IQelValueDict* options,
                                        SoundFormat* outputFormat, IQelByteStream** streamOut) override {
    // The source record must be copied before outputFormat is written. When both point to the same
    // record, a later copy would hold convertedFormat instead of what the caller passed.
    formatGivenToConverter = *sourceFormat_;
    streamGivenToConverter = source;
    familyGivenToConverter = *targetFamilyId;
    optionsGivenToConverter = options;
    converterGivenSameRecord = sourceFormat_ == outputFormat;
    if (Failed(converterResult)) return converterResult;
    *outputFormat = convertedFormat;
    // This reference is the caller's to release. A test that lets the call succeed must have set
    // converter first, because it is used here without a null check.
    converter->AddRef();
    *streamOut = converter;
    return kOk;
  }
  QelResult QEL_CALL NewSoundStream(const SoundFormat*, IQelByteStream*, int32_t, int32_t, IQelByteStream**) override {
    return E_NOTIMPL;
  }

 private:
  MemoryValueDict* HandOutDict(const std::string& dictName) {
    dicts.emplace_back();
    MemoryValueDict* d = &dicts.back();
    d->name = dictName;
    d->log = log;
    d->AddRef();  // the reference handed out; the pool keeps the test's own
    return d;
  }
};

// A reader whose receptor kinds and reading the test sets. By default ReadToReceptor
// fills a sound-stream receptor the way the AU stream reader does: it negotiates,
// sets the format, then the stream.
class FakeSourceReader final : public Counted<IQelReader> {
 public:
  // Emptying the list makes CountReceptorKinds give 0 and GetReceptorKind answer ErrBadParameter
  // for any index, provided countResult and kindResult are successes.
  std::vector<InterfaceId> kinds = {IID_IQelReceptorSoundStream};
  QelResult countResult = kOk;
  QelResult kindResult = kOk;
  QelResult readResult = kOk;
  // When false, ReadToReceptor returns readResult without touching the receptor; with kOk this is
  // a read that succeeds but delivers nothing.
  bool fillsReceptor = true;
  SoundFormat format{};
  // The reader takes no reference of its own; the stream must live until the receptor has let go
  // of it.
  IQelByteStream* stream = nullptr;
  IQelUnknown* extra = nullptr;  // handed over with SetExtra when set
  InterfaceId kindGiven = NullId;
  int32_t readCalls = 0;
  // Entry 0 of the identifier lists after NegotiateFormat.
  ClassId typeChosen = NullId;
  ClassId compressorChosen = NullId;

  QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) override {
    if (Failed(countResult)) return countResult;
    *countOut = static_cast<int32_t>(kinds.size());
    return kOk;
  }
  QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) override {
    if (Failed(kindResult)) return kindResult;
    // The sign is tested before the cast to size_t, where -1 would turn into a huge index.
    if (index < 0 || index >= static_cast<int32_t>(kinds.size())) return ErrBadParameter;
    *kindOut = kinds[static_cast<size_t>(index)];
    return kOk;
  }
  QelResult QEL_CALL SetMediaItem(IQelMediaItem*) override { return E_NOTIMPL; }
  QelResult QEL_CALL SetImportOptions(IQelValueDict*) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetImportOptions(IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL NewDefaultImportOptions(IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetIndexedValue(int32_t, int32_t*) override { return E_NOTIMPL; }
  QelResult QEL_CALL CheckPair(int32_t, int32_t) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetSingleValue(int32_t*) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetIndexedText(int32_t, char*, int32_t*) override { return E_NOTIMPL; }
  QelResult QEL_CALL SetSingleValue(int32_t) override { return E_NOTIMPL; }
  // The call and the kind are recorded first, even for a read that fails. After that the first
  // failure of NegotiateFormat or SetSoundFormat ends the read, so the stream is not set.
  QelResult QEL_CALL ReadToReceptor(IQelUnknown* receptor, const InterfaceId* kind) override {
    ++readCalls;
    kindGiven = *kind;
    if (Failed(readResult) || !fillsReceptor) return readResult;
    // The cast relies on the caller passing a sound-stream receptor; kind is recorded but not
    // compared with the receptor's type.
    auto* r = static_cast<IQelReceptorSoundStream*>(receptor);
    int32_t rate = format.iFrameRate;
    int32_t bits = format.iBitsPerSample;
    // NullId already stands in entry 0 of both lists, so a receptor that moves the first NullId to
    // the front leaves them as they are, and typeChosen and compressorChosen become NullId. The
    // format's own compressor is offered second.
    ClassId types[2] = {NullId, AuClassId};
    ClassId compressors[2] = {NullId, format.Compressor};
    QelResult res = r->NegotiateFormat(1, &rate, 0, 1, &bits, 2, types, 2, compressors);
    if (Failed(res)) return res;
    typeChosen = types[0];
    compressorChosen = compressors[0];
    res = r->SetSoundFormat(&format);
    if (Failed(res)) return res;
    if (extra != nullptr) r->SetExtra(extra);
    // The result of the last step becomes the result of the whole read.
    return r->SetSoundStream(stream);
  }
  QelResult QEL_CALL OpenSourceStream(IQelMediaItem*, IQelByteStream**) override { return E_NOTIMPL; }
};
