// RawReader: the host's reader for headerless samples, whose shape the user gives (as
// sox's -t raw): a sample coding, a frame rate and a channel count. It reads the file
// through the host's file stream in every build, and delivers the samples in the
// host's layout. A last frame the file holds only part of is left out.
#pragma once

#include <string>

#include "minihost/convert/pcm_kernels.h"
#include "minihost/readers/linear_sound_reader.h"

namespace minihost {

struct RawSoundShape {
  SampleCoding coding = SampleCoding::kSigned16Little;
  int32_t frameRate = 0;
  int32_t channels = 0;
};

class RawReader final : public LinearSoundReader {
 public:
  // A reader of the samples in file, which the program has open. 0 and a reader with
  // one reference.
  static QelResult Create(HostContext& context, std::shared_ptr<ReadableFile> file, const RawSoundShape& shape,
                          RawReader** out);

 private:
  RawReader(HostContext& context, std::shared_ptr<ReadableFile> file, const RawSoundShape& shape)
      : LinearSoundReader(context, std::move(file)), shape_(shape) {}

  QelResult OpenSound(LinearSound* out) override;

  RawSoundShape shape_;
};

}  // namespace minihost
