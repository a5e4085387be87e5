// IHostSoundSource: what the host's own sound streams tell about themselves. Asked for
// by IID_HostSoundSource, it lets the host know the layout of the data a stream
// delivers without trusting a record that may carry a stale mark.
#pragma once

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host_iids.h"
#include "minihost/sample_layout.h"

namespace minihost {

class IHostSoundSource : public IQelUnknown {
 public:
  virtual SampleLayout QEL_CALL Layout() = 0;

  // The stream's IHostSoundSource (borrowed, alive as long as the stream) when the
  // host made it, else null.
  static IHostSoundSource* FromStream(IQelByteStream* stream) {
    if (stream == nullptr) return nullptr;
    void* found = nullptr;
    if (stream->QueryInterface(&IID_HostSoundSource, &found) != kOk || found == nullptr) return nullptr;
    auto* source = static_cast<IHostSoundSource*>(found);
    source->Release();
    return source;
  }

 protected:
  ~IHostSoundSource() = default;
};

}  // namespace minihost

template <>
struct QelIid<minihost::IHostSoundSource> {
  static constexpr const InterfaceId& value = minihost::IID_HostSoundSource;
};
