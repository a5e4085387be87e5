// G72xDecompressor: the host's decoder of one of the ADPCM AU encodings
// (IQelSoundDecompress), by libsndfile, which reads them inside AU files: the filter
// hands libsndfile a file of its own making, the AU header its format record gives
// followed by the coded bytes as it reads them from its source, and delivers the
// host's 16-bit samples libsndfile decodes from it. The codec itself is libsndfile's.
#pragma once

#include <cstdint>
#include <vector>

#include "minihost/codecs/g72x_encodings.h"
#include "minihost/host_object.h"
#include "minihost/service_entry.h"

struct sf_private_tag;  // libsndfile's SNDFILE

namespace minihost {

class G72xDecompressor final : public HostObject<G72xDecompressor, IQelSoundDecompress> {
 public:
  G72xDecompressor(HostContext& context, const G72xEncoding& encoding) : HostObject(context), encoding_(encoding) {}
  ~G72xDecompressor();

  // Mono sound of the AU family coded with this encoding's number.
  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL Setup(int32_t, int32_t, IQelValueDict* formatDict, int32_t) override;
  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) override {
    return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
  }
  // Writes what the output did not take last time; only with nothing pending decodes
  // the next block of samples. ErrNoOutput once libsndfile has no more.
  QelResult QEL_CALL Convert(IQelByteStream* source, IQelByteStream* output) override;
  QelResult QEL_CALL ReleaseOutput(int32_t, int32_t) override {
    return Serve(HostOp::kFilterReleaseOutput, []() -> QelResult { return kOk; });
  }
  QelResult QEL_CALL Finish() override {
    return Serve(HostOp::kFilterFinish, []() -> QelResult { return kOk; });
  }

  // The file libsndfile reads, through its virtual input: the header, then the data.
  int64_t FileLength() const { return kHeaderBytes + dataBytes_; }
  int64_t Tell() const { return position_; }
  int64_t Seek(int64_t offset, int whence);
  int64_t ReadFile(uint8_t* to, int64_t count);

 private:
  static constexpr int64_t kHeaderBytes = kAuHeaderBytes;
  static constexpr uint32_t kFramesPerConvert = 8 * kG72xBlockSamples;
  // Coded bytes kept behind the read position, for libsndfile's seeks back while it
  // opens the file; what lies further back is let go of.
  static constexpr size_t kKeptBehind = size_t{64} * 1024;

  QelResult OpenFile();
  void CloseFile();
  // Makes the window hold the data bytes up to end, reading the source; false when
  // the source ends or fails first.
  bool FetchUpTo(int64_t end);
  QelResult WritePending(IQelByteStream* output);

  const G72xEncoding& encoding_;
  bool configured_ = false;
  uint8_t header_[kHeaderBytes] = {};
  int64_t dataBytes_ = 0;
  int64_t position_ = 0;         // in the file libsndfile reads
  std::vector<uint8_t> window_;  // data bytes from windowStart_ on, as read from the source
  int64_t windowStart_ = 0;
  IQelByteStream* source_ = nullptr;  // set while a Convert runs
  QelResult sourceFailure_ = kOk;
  sf_private_tag* file_ = nullptr;

  uint8_t output_[2 * kFramesPerConvert] = {};
  uint32_t pendingStart_ = 0;
  uint32_t pendingLength_ = 0;
};

}  // namespace minihost
