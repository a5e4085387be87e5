// SoundServices: the host's sound services (IQelSoundServices): format dictionaries,
// compressor lookups from the registry, and the streams over sound data, decoded sound
// and converted sound.
#pragma once

#include "minihost/host_object.h"

namespace minihost {

// The methods work from the HostContext given at construction and keep nothing between calls.
// Where a method returns an object through an out pointer, that pointer must not be null.
class SoundServices final : public HostObject<SoundServices, IQelSoundServices> {
 public:
  // No permanent flag is passed to HostObject, unlike Registrar, which passes true.
  explicit SoundServices(HostContext& context) : HostObject(context) {}

  QelResult QEL_CALL NewDict(IQelValueDict** dictOut) override;
  QelResult QEL_CALL NewDictFromFormat(const SoundFormat* format, IQelValueDict** dictOut) override;
  // dictRef is read, not replaced: it must point to an existing dictionary, which receives the
  // format's values.
  QelResult QEL_CALL FormatToDict(const SoundFormat* format, IQelValueDict** dictRef) override;
  QelResult QEL_CALL DictToFormat(IQelValueDict* dict, SoundFormat* formatOut) override;
  QelResult QEL_CALL Reserved7() override;
  QelResult QEL_CALL Reserved8() override;
  QelResult QEL_CALL Reserved9() override;
  // Succeeds only for a class registered with this familyId; zero1 and zero2 are not read.
  QelResult QEL_CALL LookupCompressorCode(const ClassId* compressorId, const ClassId* familyId, int32_t zero1,
                                          int32_t zero2, int32_t* codeOut) override;
  // Goes the other way, from a code and the format's SampleType to the class id.
  QelResult QEL_CALL LookupCompressorId(int32_t zero, int32_t code, const SoundFormat* format,
                                        ClassId* compressorIdOut) override;
  QelResult QEL_CALL NewDecodingStream(const ClassId* compressorId, const SoundFormat* sourceFormat,
                                       IQelByteStream* source, int32_t zero, SoundFormat* outputFormat,
                                       IQelByteStream** streamOut) override;
  QelResult QEL_CALL Reserved13() override;
  QelResult QEL_CALL Reserved14() override;
  QelResult QEL_CALL Reserved15() override;
  // targetFamilyId may be null and then counts as NullId.
  QelResult QEL_CALL NewExportConverter(const SoundFormat* sourceFormat, IQelByteStream* source,
                                        const ClassId* targetFamilyId, IQelValueDict* options,
                                        SoundFormat* outputFormat, IQelByteStream** streamOut) override;
  // one1 and one2 are accepted with whatever value they have and not read.
  QelResult QEL_CALL NewSoundStream(const SoundFormat* format, IQelByteStream* byteStream, int32_t one1, int32_t one2,
                                    IQelByteStream** streamOut) override;
};

}  // namespace minihost
