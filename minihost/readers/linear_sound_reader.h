// LinearSoundReader: what the host's own readers share. Such a reader offers linear
// sound in the host's layout to an IQelReceptorSoundStream, tells the receptor its
// format and hands over a stream of the samples, as the host's readers do for the
// module's writer. A derived reader says only how its sound is opened.
#pragma once

#include <memory>
#include <string>

#include "frame/host_ref.h"
#include "minihost/host_object.h"
#include "minihost/streams/readable_file.h"

namespace minihost {

// The sound a reader opens: a fresh stream of samples in the host's layout and its shape.
struct LinearSound {
  HostRef<IQelByteStream> stream;
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 16;
  bool floating = false;  // IEEE float samples (32 or 64 bits)
  int32_t dataSize = 0;   // bytes the stream delivers
};

class LinearSoundReader : public HostObject<LinearSoundReader, IQelReader> {
 public:
  QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) override;
  QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) override;
  // The item's file replaces the reader's: the file a host item holds open, or else the
  // one the item names, opened when it is read.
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

 protected:
  friend class HostObject<LinearSoundReader, IQelReader>;
  LinearSoundReader(HostContext& context, std::shared_ptr<ReadableFile> file)
      : HostObject(context), path_(file != nullptr ? file->name() : std::string()), file_(std::move(file)) {}
  virtual ~LinearSoundReader() = default;

  const std::string& path() const { return path_; }
  // The file the reader reads: the one it was made with or an item gave it, else the
  // file at path(), opened now and kept.
  QelResult InputFile(std::shared_ptr<ReadableFile>* out);
  // Opens the sound of the reader's file for one read.
  virtual QelResult OpenSound(LinearSound* out) = 0;
  // The item named another file: what was opened for the old one is let go.
  virtual void PathChanged() {}

 private:
  std::string path_;
  std::shared_ptr<ReadableFile> file_;
};

}  // namespace minihost
