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
    return FindHostObject<IHostSoundSource>(stream, IID_HostSoundSource);
  }

 protected:
  ~IHostSoundSource() = default;
};

}  // namespace minihost

template <>
struct QelIid<minihost::IHostSoundSource> {
  static constexpr const InterfaceId& value = minihost::IID_HostSoundSource;
};
