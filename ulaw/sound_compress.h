// ulaw_IQelSoundCompress: the ulaw class's compressor filter.
#pragma once

#include "frame/interface_object.h"
#include "ulaw/filter_tables.h"

class ulaw_IQelSoundCompress final : public InterfaceObject<ulaw_IQelSoundCompress, UlawCompressTable> {
 public:
  explicit ulaw_IQelSoundCompress(InstanceHeader* owner);
  ~ulaw_IQelSoundCompress();

  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL Setup(int32_t first, int32_t second, IQelValueDict* formatDict, int32_t fourth) override;
  QelResult QEL_CALL ReservedOperation(int32_t a, int32_t b, int32_t c, int32_t d) override;
  QelResult QEL_CALL Convert(IQelByteStream* source, IQelByteStream* output) override;
  QelResult QEL_CALL ReleaseOutput(int32_t a, int32_t b) override;
  QelResult QEL_CALL Finish() override;
  QelResult QEL_CALL FlushOutput() override;
  int32_t QEL_CALL EncodeSample(int32_t sample, const int16_t* exponentTable) override;
  QelResult QEL_CALL ConvertStep(IQelByteStream* source, IQelByteStream* output) override;
};
