// AuRewrappingStream: writes what the module writes as an AU file into another stream,
// in another container. The header's six words say where the data begins, what it
// holds and how much of it is coming; every byte before the data is dropped, and the
// data goes out in the layout little-endian containers hold (AuWavLayout): G.711 codes
// as they are, linear and float samples with their bytes reversed, 8-bit samples
// unsigned. Headerless output is that data alone (.ul and .al hold G.711 codes, .sln
// 16-bit little-endian samples); a WAV file has the header of the same sound in front
// of it. Positions are those of the AU file the module writes; a seek back into the
// header is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/host_ref.h"
#include "minihost/format/au_file_format.h"
#include "minihost/format/au_wav_layout.h"
#include "minihost/host_object.h"
#include "minihost/streams/output_container.h"

namespace minihost {

class AuRewrappingStream final : public HostObject<AuRewrappingStream, IQelByteStream> {
 public:
  // The stream takes over body's reference. container is kHeaderless or kWav.
  AuRewrappingStream(HostContext& context, HostRef<IQelByteStream> body, OutputContainer container);

  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override;
  QelResult QEL_CALL Close() override;
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;
  QelResult QEL_CALL Flush() override;

 private:
  // Takes the header's bytes from the front of a write into *taken; fails where the
  // header names sound the container cannot hold.
  QelResult TakeHeader(const uint8_t* bytes, uint32_t count, uint32_t* taken);
  // Once the header is whole: the layout of its data, and a WAV file's header.
  QelResult StartData();
  QelResult WriteData(const uint8_t* bytes, uint32_t count);
  QelResult WriteToBody(const uint8_t* bytes, uint32_t count);
  // A WAV file's pad byte, and its sizes where the data came to another size than the
  // AU header announced (and the body can seek back).
  QelResult FinishWav();

  HostRef<IQelByteStream> body_;
  OutputContainer container_;
  uint8_t header_[kAuHeaderBytes] = {};
  int64_t dataOffset_ = 0;  // known once the header is whole; 0 until then
  int64_t pos_ = 0;         // in the AU file the module writes
  int64_t end_ = 0;
  std::unique_ptr<AuToWavSamples> samples_;  // set once the header is whole
  std::vector<uint8_t> converted_;           // the WAV bytes of a chunk of data, before they go to the body
  std::unique_ptr<WavHeader> wav_;           // a WAV file's header, once written
  uint64_t announced_ = 0;                   // the data size the WAV header was written with
  uint64_t dataWritten_ = 0;                 // bytes of data the body took
  bool finished_ = false;                    // the pad byte and the sizes are written
};

}  // namespace minihost
