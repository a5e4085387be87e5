// Names for printing: the host's result codes beside the module's, and identifiers.
#include <cstdio>
#include <string>

#include "host/qel_interfaces.h"
#include "minihost/host_classes.h"
#include "minihost/host_names.h"
#include "minihost/host_results.h"

namespace minihost {

namespace {

// Searched by FindAnyResultInfo after the module's own table. A host code without a row here still
// works as a result, but DescribeResult can then print only its hex digits.
constexpr QelResultInfo kHostResults[] = {
    {ErrFileNotFound, "ErrFileNotFound", "no such file"},
    {ErrFileIo, "ErrFileIo", "file input or output failed"},
    {ErrNoRateConversion, "ErrNoRateConversion", "frame rate conversion is not available in this build"},
    {ErrFileTooLarge, "ErrFileTooLarge", "file too large"},
    {ErrNotOpen, "ErrNotOpen", "stream not open"},
    {ErrModuleLoad, "ErrModuleLoad", "module cannot be loaded"},
    {ErrSourceEndedEarly, "ErrSourceEndedEarly", "the source ended before the size it announced"},
    {ErrRateRatio, "ErrRateRatio", "the resampler cannot convert between these frame rates"},
    {ErrResamplerMemory, "ErrResamplerMemory", "the resampler would need more memory than its budget"},
    {ErrNoSuchKey, "ErrNoSuchKey", "the dictionary holds no such key"},
    {ErrHostFailure, "ErrHostFailure", "a service of the host failed"},
};

// Holds the address of an id rather than a copy, so filling kNamedIds needs only addresses, and an
// id's value is first read when a lookup compares it. The id must live as long as the table.
struct NamedId {
  const QelGuid* id;
  const char* name;
};

// IdName takes the first row that matches, so of two rows with equal ids the earlier name would
// win. Interfaces are listed without the IID_ of their constants, the other ids under the
// constant's full name.
const NamedId kNamedIds[] = {
    {&AuClassId, "AuClassId"},
    {&UlawClassId, "UlawClassId"},
    {&AuFileEnumClassId, "AuFileEnumClassId"},
    {&SoundServicesClassId, "SoundServicesClassId"},
    {&MediaServicesClassId, "MediaServicesClassId"},
    {&AlawClassId, "AlawClassId"},
    {&Pcm24ClassId, "Pcm24ClassId"},
    {&Pcm32ClassId, "Pcm32ClassId"},
    {&Float32ClassId, "Float32ClassId"},
    {&Float64ClassId, "Float64ClassId"},
    {&G721ClassId, "G721ClassId"},
    {&G723_24ClassId, "G723_24ClassId"},
    {&G723_40ClassId, "G723_40ClassId"},
    {&HostPcmSampleType, "HostPcmSampleType"},
    {&HostFloatSampleType, "HostFloatSampleType"},
    {&IID_IClassFactory, "IClassFactory"},
    {&IID_IQelUnknown, "IQelUnknown"},
    {&IID_IQelHostServices, "IQelHostServices"},
    {&IID_IQelAllocator, "IQelAllocator"},
    {&IID_IQelHandleMemory, "IQelHandleMemory"},
    {&IID_IQelByteStream, "IQelByteStream"},
    {&IID_IQelValueDict, "IQelValueDict"},
    {&IID_IQelRegistrar, "IQelRegistrar"},
    {&IID_IQelFileLookup, "IQelFileLookup"},
    {&IID_IQelSoundServices, "IQelSoundServices"},
    {&IID_IQelMediaServices, "IQelMediaServices"},
    {&IID_IQelMediaFormats, "IQelMediaFormats"},
    {&IID_IQelMediaItem, "IQelMediaItem"},
    {&IID_IQelRegister, "IQelRegister"},
    {&IID_IQelAgent, "IQelAgent"},
    {&IID_IQelReader, "IQelReader"},
    {&IID_IQelStreamReader, "IQelStreamReader"},
    {&IID_IQelWriter, "IQelWriter"},
    {&IID_IQelReceptor, "IQelReceptor"},
    {&IID_IQelReceptorSound, "IQelReceptorSound"},
    {&IID_IQelReceptorSoundStream, "IQelReceptorSoundStream"},
    {&IID_IQelReceptorSoundBuffer, "IQelReceptorSoundBuffer"},
    {&IID_IQelReceptorMediaInfo, "IQelReceptorMediaInfo"},
    {&IID_IQelHxSupportFileEnumerator, "IQelHxSupportFileEnumerator"},
    {&IID_IQelCompressionInfo, "IQelCompressionInfo"},
    {&IID_IQelSoundFilter, "IQelSoundFilter"},
    {&IID_IQelSoundCompress, "IQelSoundCompress"},
    {&IID_IQelSoundDecompress, "IQelSoundDecompress"},
};

}  // namespace

// FindResultInfo is asked first, so its entry wins should a code stand in both tables. A pointer
// into the host's table stays valid for the whole run. Null means that neither table has the code,
// so callers test for it before they read the name.
const QelResultInfo* FindAnyResultInfo(QelResult code) {
  if (const QelResultInfo* info = FindResultInfo(code)) return info;
  for (const QelResultInfo& info : kHostResults)
    if (info.code == code) return &info;
  return nullptr;
}

// ErrFileIo gives "ErrFileIo 0x80041F02"; a code in neither table gives the hex form alone. The
// entry's message is left out. The cast is there because %X takes an unsigned int.
std::string DescribeResult(QelResult code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));  // NOLINT(cert-err33-c): "0x" and 8 digits fit
  const QelResultInfo* info = FindAnyResultInfo(code);
  return info != nullptr ? std::string(info->name) + " " + hex : std::string(hex);
}

// The first three fields print as numbers, so their digits do not depend on byte order in memory.
// data4 prints byte by byte: its first two bytes make the fourth group, the other six the last.
// The 38 characters are 32 digits, four hyphens and two braces.
std::string IdToString(const QelGuid& id) {
  char text[40];
  // NOLINTNEXTLINE(cert-err33-c): the 38 characters of a GUID and the end fit
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

std::string IdName(const QelGuid& id) {
  // Tested ahead of the table, so the null id gets a name without a row of its own.
  if (IsNullId(id)) return "NullId";
  for (const NamedId& n : kNamedIds)
    if (*n.id == id) return n.name;
  return IdToString(id);
}

}  // namespace minihost
