#include "cli/session/compressor_names.h"

#include "cli/session/session.h"

std::string CompressorName(Session& session, const ClassId& compressor) {
  if (IsNullId(compressor)) return "none";
  for (const minihost::RegistryEntryView& entry : session.host().RegistryEntries()) {
    if (entry.classId != compressor || entry.interfaceId != IID_IQelSoundDecompress) continue;
    for (const minihost::DictValue& value : minihost::ListDictValues(entry.entry))
      if (value.key == "CompressorName" && value.type == kDictString)
        return std::string(value.bytes.begin(), value.bytes.end());
  }
  return minihost::IdName(compressor);
}
