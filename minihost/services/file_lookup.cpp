/*
 * Answers which file provides a class by copying the path the context gives for it into the
 * caller's buffer.
 */
#include "minihost/services/file_lookup.h"

#include <cstring>
#include <string>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult QEL_CALL FileLookup::GetFileForClass(const ClassId* classId, char* pathBuffer) {
  return Serve(HostOp::kGetFileForClass, [&]() -> QelResult {
    if (classId == nullptr || pathBuffer == nullptr) return ErrBadParameter;
    const std::string path = context().FileForClass(*classId);
    if (path.empty()) return ErrClassUnavailable;
    // A cut path would name another file; refuse it whole.
    if (path.size() >= kPathBufferSize) return ErrBadParameter;
    // The copy takes the ending 0 along: 259 characters and the 0 fill all 260 bytes.
    std::memcpy(pathBuffer, path.c_str(), path.size() + 1);
    return kOk;
  });
}

}  // namespace minihost
