// SoundDataStream: the sound data a record describes, as a stream of its own: the
// record's iDataSize bytes from its iDataOffset in a byte stream, cut at the byte
// stream's end (a size with all bits set, the AU "unknown size", means all the rest).
// Positions count from the first data byte. The bytes are as stored, so the layout is
// the stored one of the record's sample type.
#pragma once

#include <cstdint>

#include "minihost/service_entry.h"
#include "minihost/streams/host_stream.h"
#include "minihost/streams/sound_source.h"

namespace minihost {

class SoundDataStream final : public ReadOnlyStream<SoundDataStream, IHostSoundSource> {
 public:
  static QelResult Create(HostContext& context, const SoundFormat& format, IQelByteStream* byteStream,
                          IQelByteStream** out);
  ~SoundDataStream();

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

  SampleLayout QEL_CALL Layout() override { return layout_; }

 private:
  SoundDataStream(HostContext& context, IQelByteStream* source, int64_t start, int64_t size, SampleLayout layout);

  IQelByteStream* source_;  // one reference
  int64_t start_;           // position of the first data byte in source_
  int64_t size_;
  int64_t pos_ = 0;
  SampleLayout layout_;
};

}  // namespace minihost
