/*
 * Answers a reader's offer by overwriting entry 0 of both lists; when it refuses, both lists are
 * left as they came.
 */
#include "cli/import/import_mode.h"

namespace {

ClassId FirstNonNull(int32_t count, const ClassId* ids) {
  for (int32_t i = 0; i < count; ++i)
    if (!IsNullId(ids[i])) return ids[i];
  return NullId;
}

}  // namespace

bool AnswerOffer(ImportMode mode, int32_t typeCount, ClassId* types, int32_t compressorCount, ClassId* compressors) {
  if (typeCount < 1 || compressorCount < 1) return false;
  const ClassId type = mode == ImportMode::kFile ? FirstNonNull(typeCount, types) : NullId;
  const ClassId compressor = mode == ImportMode::kDecoded ? FirstNonNull(compressorCount, compressors) : NullId;
  // Only kFile needs an id to go on: kDecoded answers with a null compressor when none is offered.
  if (mode == ImportMode::kFile && IsNullId(type)) return false;
  types[0] = type;
  compressors[0] = compressor;
  return true;
}
