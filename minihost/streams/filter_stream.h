// FilterStream: a stream of what a sound filter (a decompressor or a compressor)
// makes of its source. The filter is driven lazily: each Read calls Convert only as
// often as it takes to fill the reader's buffer, and the filter writes straight into
// that buffer where it can. At most the declared size is delivered, and a filter
// that runs dry before it fails the read (ErrSourceEndedEarly).
#pragma once

#include <cstdint>

#include "minihost/service_entry.h"
#include "minihost/streams/host_stream.h"
#include "minihost/streams/sound_source.h"

namespace minihost {

class FilterSink;

class FilterStream final : public ReadOnlyStream<FilterStream, IHostSoundSource> {
 public:
  // filter is configured already (Setup with setupDict, kept for a restart); source is
  // at its first byte, sourceStart (-1: unknown, and then no restart); declaredSize is
  // what the stream delivers at most (-1: unknown).
  FilterStream(HostContext& context, IQelSoundFilter* filter, IQelValueDict* setupDict, IQelByteStream* source,
               int64_t sourceStart, int64_t declaredSize, SampleLayout layout);
  ~FilterStream();

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

  SampleLayout QEL_CALL Layout() override { return layout_; }

  // Convert calls in a row that make nothing before the filter counts as stuck.
  static constexpr int kMaxIdleConverts = 1024;

 private:
  QelResult Fill(uint8_t* out, uint32_t count, uint32_t* done);
  QelResult Restart();
  QelResult Discard(int64_t count);

  IQelSoundFilter* filter_;
  IQelValueDict* setupDict_;
  IQelByteStream* source_;
  FilterSink* sink_;
  int64_t sourceStart_;  // where the source began, for a restart; -1 when unknown
  int64_t declared_;
  int64_t pos_ = 0;
  bool exhausted_ = false;
  QelResult deferred_ = kOk;  // a failure that came after bytes were delivered
  SampleLayout layout_;
};

}  // namespace minihost
