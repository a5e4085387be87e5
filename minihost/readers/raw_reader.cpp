/*
 * Turns a headerless file and a stated shape into linear sound. Create checks the shape once;
 * OpenSound, run for each read, measures the file and lays a PcmStream over it that may change the
 * sample coding but keeps width, rate and channels.
 */
#include "minihost/readers/raw_reader.h"

#include "minihost/convert/pcm_stream.h"
#include "minihost/streams/file_byte_stream.h"

namespace minihost {

QelResult RawReader::Create(HostContext& context, std::shared_ptr<ReadableFile> file, const RawSoundShape& shape,
                            RawReader** out) {
  *out = nullptr;
  if (file == nullptr) return ErrBadParameter;
  // OpenSound divides by the channel count, so zero must not get past this point.
  if (shape.frameRate <= 0 || shape.channels <= 0 || shape.channels > PcmStream::kMaxChannels)
    return ErrFormatNotSupported;
  *out = new RawReader(context, std::move(file), shape);
  return kOk;
}

QelResult RawReader::OpenSound(LinearSound* out) {
  std::shared_ptr<ReadableFile> input;
  if (QelResult r = InputFile(&input)) return r;
  HostRef<IQelByteStream> file(new FileByteStream(context(), std::move(input)));
  if (QelResult r = file->Open(kOpenModeRead, kOpenFlagNone)) return r;
  int32_t bytes = 0;
  if (QelResult r = file->GetEnd(&bytes)) return r;

  // The samples come out at their own width, in the host's coding of it: floats as the
  // host's floats (there are no 64-bit integers to carry a 64-bit float as).
  const int32_t width = BytesOf(shape_.coding);
  const bool floating = IsFloat(shape_.coding);
  SampleCoding hostCoding;
  if (floating) {
    hostCoding = width == 8 ? SampleCoding::kFloat64Little : SampleCoding::kFloat32Little;
  } else if (!CodingOf(8 * width, SampleLayout::kHost, &hostCoding)) {
    return ErrFormatNotSupported;
  }
  // The division drops a partial frame: 16-bit stereo takes 4 bytes a frame, so 4103 bytes give
  // 1025 frames and the last 3 bytes are left out.
  const int64_t frames = bytes / (static_cast<int64_t>(width) * shape_.channels);
  const PcmShape in{shape_.coding, shape_.channels, shape_.frameRate};
  const PcmShape host{hostCoding, shape_.channels, shape_.frameRate};
  int64_t outFrames = 0;
  if (QelResult r = PcmStream::Create(context(), file.get(), in, frames, host, out->stream.Out(), &outFrames)) return r;
  out->frameRate = shape_.frameRate;
  out->channels = shape_.channels;
  out->bitsPerSample = 8 * width;
  out->floating = floating;
  // Counted from the frames the PcmStream reports, not from the file's size, which may include a
  // partial frame.
  out->dataSize = static_cast<int32_t>(outFrames * width * shape_.channels);
  return kOk;
}

}  // namespace minihost
