/*
 * Scans the constant table by class id; a returned entry lives until program exit.
 */
#include "minihost/codecs/linear_encodings.h"

namespace minihost {

const LinearEncoding* FindLinearEncoding(const ClassId& classId) {
  for (const LinearEncoding& e : kLinearEncodings)
    if (e.classId == classId) return &e;
  return nullptr;
}

}  // namespace minihost
