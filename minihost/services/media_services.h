// MediaServices: the host's media services (IQelMediaServices and IQelMediaFormats).
// Media items name files, or hold their data in memory (MemoryMediaItem); the data of
// an item is the file, or those bytes, opened as a byte stream.
#pragma once

#include "minihost/host_object.h"

namespace minihost {

class MediaServices final : public HostObject<MediaServices, IQelMediaServices, IQelMediaFormats> {
 public:
  explicit MediaServices(HostContext& context) : HostObject(context) {}

  QelResult QEL_CALL NewItemForPath(const char* path, IQelMediaItem** itemOut) override;
  QelResult QEL_CALL Reserved4() override;
  QelResult QEL_CALL Reserved5() override;
  QelResult QEL_CALL Reserved6() override;
  QelResult QEL_CALL Reserved7() override;
  QelResult QEL_CALL Reserved8() override;
  QelResult QEL_CALL OpenItemForReading(IQelMediaItem* item, const MediaRequest* request,
                                        IQelByteStream** streamOut) override;
  QelResult QEL_CALL OpenItemForWriting(IQelMediaItem* item, IQelByteStream** streamOut) override;

  QelResult QEL_CALL LookupFormatCode(const char* name, MediaRequest* requestOut) override;
};

}  // namespace minihost
