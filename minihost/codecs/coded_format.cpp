/*
 * Tests and rewrites the format records that codecs work on. Values are pulled out of the
 * dictionary, judged or changed as plain C++ data and, for a rewrite, stored again in one last
 * step.
 */
#include "minihost/codecs/coded_format.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/sample_layout.h"
#include "minihost/services/format_dict.h"

namespace minihost {

QelResult CheckAuEncoding(IQelValueDict* formatDict, int32_t code) {
  if (formatDict == nullptr) return ErrBadParameter;
  ClassId sampleType;
  if (QelResult r = formatDict->Get(kDictId, &sampleType, 16, "SoundFormat_SampleType")) return r;
  if (sampleType != AuClassId) return ErrFormatNotSupported;
  int32_t found = 0;
  // Read only after the sample type has matched, so other sound is refused even if its dictionary
  // lacks this entry.
  if (QelResult r = formatDict->Get(kDictInteger, &found, 4, "SoundFormat_OutputFormatID")) return r;
  return found == code ? kOk : ErrFormatNotSupported;
}

QelResult RewriteFormat(IQelValueDict* formatDict, const Registry& registry, const ClassId& compressor,
                        const std::function<QelResult(SoundFormat*)>& resize) {
  SoundFormat f;
  if (QelResult r = GetFormat(formatDict, &f)) return r;
  if (QelResult r = resize(&f)) return r;
  f.Compressor = compressor;
  // Follows resize, which still sees the record's old compressor and layout.
  SetSampleLayout(&f, IsNullId(compressor) ? SampleLayout::kHost : SampleLayout::kStored);
  return PutFormat(formatDict, f, registry);
}

}  // namespace minihost
