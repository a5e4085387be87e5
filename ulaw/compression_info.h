// ulaw_IQelCompressionInfo: tells the host what a format becomes through the ulaw
// compressor. Each operation has the host's sound services turn the dictionary into
// a sound format record, rewrites the record's width, the sizes that follow from it
// and its compressor, and has the services write it back into the same dictionary.
#pragma once

#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class ulaw_IQelCompressionInfo final : public InterfaceObject<ulaw_IQelCompressionInfo, IQelCompressionInfo> {
 public:
  explicit ulaw_IQelCompressionInfo(InstanceHeader* owner);

  // Linear to mu-law: the width, size and byte rate halve, except that 8-bit stays 8-bit.
  QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) override;
  // Mu-law to linear: the width, size and byte rate double, whatever the width.
  QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ReservedOperation(int32_t first, int32_t second, int32_t third, int32_t fourth) override;

 private:
  using Rewrite = void (*)(SoundFormat* format);
  QelResult RewriteDict(IQelValueDict* formatDict, Rewrite rewrite);
};
