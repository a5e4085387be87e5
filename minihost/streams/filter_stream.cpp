/*
 * Pulls converted sound out of a filter on demand. Read clips the request to the declared size and
 * calls Fill, which empties the sink's overflow and then runs Convert with the rest of the
 * reader's buffer lent as the window. Skip and forward seeks read and throw away through Discard,
 * while a backward seek first goes through Restart. pos_ counts delivered bytes, and exhausted_
 * and deferred_ hold until a restart.
 */
#include "minihost/streams/filter_stream.h"

#include <algorithm>

#include "minihost/host_results.h"
#include "minihost/service_entry.h"
#include "minihost/streams/filter_sink.h"

namespace minihost {

FilterStream::FilterStream(HostContext& context, IQelSoundFilter* filter, IQelValueDict* setupDict,
                           IQelByteStream* source, int64_t sourceStart, int64_t declaredSize, SampleLayout layout)
    : ReadOnlyStream(context),
      filter_(filter),
      setupDict_(setupDict),
      source_(source),
      sink_(new FilterSink(context)),
      sourceStart_(sourceStart),
      declared_(declaredSize),
      layout_(layout) {
  // The sink gets no AddRef, as the reference it is created with is the one the destructor
  // releases.
  filter_->AddRef();
  setupDict_->AddRef();
  source_->AddRef();
}

FilterStream::~FilterStream() {
  filter_->Finish();
  filter_->Release();
  setupDict_->Release();
  source_->Release();
  sink_->Release();
}

QelResult FilterStream::Fill(uint8_t* out, uint32_t count, uint32_t* done) {
  // Left over from an earlier Convert, these bytes come before anything new, and they must still
  // go out after exhausted_ is set.
  uint32_t got = sink_->DrainOverflow(out, count);
  int idle = 0;
  QelResult result = kOk;
  while (got < count && !exhausted_ && sink_->overflowLength() == 0) {
    sink_->SetWindow(out + got, count - got);
    const QelResult r = filter_->Convert(source_, sink_);
    // Taken back before the result is looked at: the window points into the caller's buffer, and
    // bytes placed by a failing or final Convert still count.
    const uint32_t placed = sink_->TakeWindow();
    got += placed;
    if (r == ErrNoOutput) {
      exhausted_ = true;
    } else if (r != kOk) {
      result = r;
      break;
    } else if (placed == 0 && sink_->overflowLength() == 0) {
      // A filter that keeps answering 0 without output would loop for ever.
      if (++idle == kMaxIdleConverts) {
        result = ErrNoOutput;
        break;
      }
    } else {
      idle = 0;
    }
    if (sink_->overflowLength() > 0) got += sink_->DrainOverflow(out + got, count - got);
  }
  *done = got;
  return result;
}

QelResult QEL_CALL FilterStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    if (deferred_ != kOk) return deferred_;
    if (declared_ >= 0) {
      if (pos_ >= declared_) return ErrEndOfData;
      count = static_cast<uint32_t>(std::min<int64_t>(count, declared_ - pos_));
    }
    uint32_t done = 0;
    const QelResult r = Fill(static_cast<uint8_t*>(buffer), count, &done);
    pos_ += done;
    *doneOut = done;
    if (r != kOk) {
      if (done == 0) return r;
      deferred_ = r;  // the bytes made before the failure go out first
      return kOk;
    }
    if (done > 0) return kOk;
    // The filter ran dry before the size it announced: its source delivered less than it
    // said, and the shortfall is a failure, not the end of the sound.
    return declared_ >= 0 ? ErrSourceEndedEarly : ErrEndOfData;
  });
}

QelResult FilterStream::Discard(int64_t count) {
  uint8_t scratch[4096];
  while (count > 0) {
    uint32_t done = 0;
    // Going through Read keeps pos_, the declared limit and deferred failures in force. A kOk from
    // it for a nonzero count brings at least one byte, so the loop ends; 10000 bytes go as 4096,
    // 4096 and 1808.
    const QelResult r = Read(scratch, static_cast<uint32_t>(std::min<int64_t>(count, sizeof scratch)), &done);
    if (r != kOk) return r;
    count -= done;
  }
  return kOk;
}

QelResult FilterStream::Restart() {
  if (sourceStart_ < 0) return ErrBadParameter;
  if (QelResult r = source_->SetPosition(static_cast<int32_t>(sourceStart_))) return r;
  // Setup drops whatever the filter held of the earlier pass.
  if (QelResult r = filter_->Setup(0, 0, setupDict_, 0)) return r;
  // Reset only once the source and the filter are both back at the start. Overflow bytes kept from
  // the earlier pass would be delivered ahead of the new ones.
  sink_->Clear();
  pos_ = 0;
  exhausted_ = false;
  deferred_ = kOk;
  return kOk;
}

QelResult QEL_CALL FilterStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    const int64_t before = pos_;
    const QelResult r = Discard(count);
    *doneOut = static_cast<uint32_t>(pos_ - before);
    // At 900 of 1000 declared bytes, a skip of 400 moves 100 and succeeds; the next call reports
    // the end.
    return r == ErrEndOfData && pos_ > before ? kOk : r;
  });
}

QelResult QEL_CALL FilterStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL FilterStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos < 0) return ErrBadParameter;
    if (pos == pos_) return kOk;
    // A filter only runs forward: going back starts it again from the source's start.
    if (pos < pos_) {
      if (QelResult r = Restart()) return r;
    }
    // After a restart pos_ is 0, so going from 5000 back to 1000 converts the first 1000 bytes
    // again. A target beyond the end returns the error Read gave and leaves pos_ where the bytes
    // stopped.
    return Discard(pos - pos_);
  });
}

QelResult QEL_CALL FilterStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    if (declared_ < 0) return E_NOTIMPL;  // not known before the filter has run to its end
    *endOut = static_cast<int32_t>(declared_);
    return kOk;
  });
}

}  // namespace minihost
