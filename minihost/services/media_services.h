// MediaServices: the host's media services (IQelMediaServices and IQelMediaFormats).
// Media items name files, or hold their data in memory (MemoryMediaItem); each item of
// the host opens its own data (IHostMediaItem), and an item of another's is read and
// written as the file its name names.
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
