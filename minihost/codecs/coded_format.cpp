#include "minihost/codecs/coded_format.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"

namespace minihost {

QelResult CheckAuEncoding(IQelValueDict* formatDict, int32_t code) {
  if (formatDict == nullptr) return ErrBadParameter;
  ClassId sampleType;
  if (QelResult r = formatDict->Get(kDictId, &sampleType, 16, "SoundFormat_SampleType")) return r;
  if (sampleType != AuClassId) return ErrFormatNotSupported;
  int32_t found = 0;
  if (QelResult r = formatDict->Get(kDictInteger, &found, 4, "SoundFormat_OutputFormatID")) return r;
  return found == code ? kOk : ErrFormatNotSupported;
}

}  // namespace minihost
