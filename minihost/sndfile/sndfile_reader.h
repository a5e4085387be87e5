// SndfileReader: the host's reader for files libsndfile reads (WAV, AIFF, FLAC, Ogg
// and the rest), an IQelReader like any of the host's. It fills an
// IQelReceptorSoundStream: it offers linear sound, tells the receptor the format (a
// host-layout record, 8-bit for 8-bit files and 16-bit for every other) and hands
// over a stream that decodes the file as it is read. Such a reader is the source of
// an export of these files to AU.
#pragma once

#include <functional>
#include <string>

#include "minihost/host_object.h"
#include "minihost/sndfile/sndfile_sound_stream.h"

namespace minihost {

class SndfileReader final : public HostObject<SndfileReader, IQelReader> {
 public:
  // A reader of the file at path, which is opened once here so that a file libsndfile
  // cannot read is refused at once, with *errorOut saying why (codes as
  // SndfileSoundStream::OpenFile). 0 and a reader with one reference.
  static QelResult Create(HostContext& context, const std::string& path, SndfileReader** out,
                          std::string* errorOut);

  const SndfileInfo& info() const { return info_; }
  // Handed to the stream of every read (SndfileSoundStream::SetReadObserver).
  void SetReadObserver(std::function<void(uint32_t)> observer) { observer_ = std::move(observer); }

  QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) override;
  QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) override;
  // The item's name replaces the file; it is opened when it is read.
  QelResult QEL_CALL SetMediaItem(IQelMediaItem* item) override;
  QelResult QEL_CALL SetImportOptions(IQelValueDict* options) override;
  QelResult QEL_CALL GetImportOptions(IQelValueDict** dictOut) override;
  QelResult QEL_CALL NewDefaultImportOptions(IQelValueDict** dictOut) override;
  QelResult QEL_CALL GetIndexedValue(int32_t index, int32_t* valueOut) override;
  QelResult QEL_CALL CheckPair(int32_t a, int32_t b) override;
  QelResult QEL_CALL GetSingleValue(int32_t* valueOut) override;
  QelResult QEL_CALL GetIndexedText(int32_t index, char* textOut, int32_t* lengthOut) override;
  QelResult QEL_CALL SetSingleValue(int32_t value) override;
  QelResult QEL_CALL ReadToReceptor(IQelUnknown* receptor, const InterfaceId* kind) override;
  // This reader's data is not AU data: nothing to open for other readers.
  QelResult QEL_CALL OpenSourceStream(IQelMediaItem* item, IQelByteStream** streamOut) override;

 private:
  friend class HostObject<SndfileReader, IQelReader>;
  SndfileReader(HostContext& context, std::string path, SndfileSoundStream* first);
  ~SndfileReader();

  // The stream for the next read: the one opened at creation the first time, a new one after.
  QelResult TakeStream(SndfileSoundStream** out);

  std::string path_;
  SndfileInfo info_;
  SndfileSoundStream* unread_;  // opened by Create, handed to the first read; one reference
  std::function<void(uint32_t)> observer_;
};

}  // namespace minihost
