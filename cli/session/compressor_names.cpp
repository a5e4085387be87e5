/*
 * Turns a compressor's class id into readable text by looking up its decompressor entry in the
 * host's registry.
 */
#include "cli/session/compressor_names.h"

#include "cli/session/session.h"
#include "minihost/dict_value.h"
#include "minihost/host_context.h"
#include "minihost/host_names.h"
#include "minihost/services/registry.h"
#include "minihost/services/value_dict.h"

std::string CompressorName(Session& session, const ClassId& compressor) {
  if (IsNullId(compressor)) return "none";
  const minihost::Registry& registry = session.host().Context().registry();
  // An entry without a string value under the name key falls through to the id's text, as a
  // missing entry does.
  if (const minihost::ValueDict* entry = registry.Find(compressor, IID_IQelSoundDecompress))
    for (const minihost::DictValue& value : entry->Values())
      if (value.key == minihost::kCompressorNameKey && value.type == kDictString)
        return std::string(value.bytes.begin(), value.bytes.end());
  return minihost::IdName(compressor);
}
