// FileLookup: the host's IQelFileLookup. The file providing a class is the host's own
// program for the host's classes, and the module's file for the module's.
#pragma once

#include "minihost/host_object.h"

namespace minihost {

class FileLookup final : public HostObject<FileLookup, IQelFileLookup> {
 public:
  explicit FileLookup(HostContext& context) : HostObject(context, true) {}

  QelResult QEL_CALL GetFileForClass(const ClassId* classId, char* pathBuffer) override;

  static constexpr size_t kPathBufferSize = 260;
};

}  // namespace minihost
