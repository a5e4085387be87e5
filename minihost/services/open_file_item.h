// OpenFileItem: a media item of the host that names a file the program has open
// already. Opened for writing, it hands out a stream that writes into that file, in
// sequence from where it stands, and never closes it: a program keeps the choice of
// what its output is (an unnamed or exclusively created temporary file, a device, a
// pipe, standard output) and writes to it through the module as to any file. Whether
// the file gets the AU file the module writes, only its data (headerless output) or its
// data in a WAV file is the item's to decide. It is only written.
#pragma once

#include <cstdio>
#include <string>

#include "minihost/host_object.h"
#include "minihost/services/host_media_item.h"
#include "minihost/streams/output_container.h"

namespace minihost {

class OpenFileItem final : public HostObject<OpenFileItem, IQelMediaItem, IHostMediaItem> {
 public:
  // file is borrowed: it must outlive the item and every stream the item hands out.
  // container: what goes into file of the AU file written to the item.
  OpenFileItem(HostContext& context, std::string name, std::FILE* file,
               OutputContainer container = OutputContainer::kAuFile)
      : HostObject(context), name_(std::move(name)), file_(file), container_(container) {}

  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;
  void* QueryExtra(const InterfaceId& iid);

  QelResult OpenForReading(IQelByteStream** streamOut) override;
  QelResult OpenForWriting(IQelByteStream** streamOut) override;

  // errno's value for the last failed write of a stream the item handed out; 0: none.
  int systemError() const { return systemError_; }

 private:
  std::string name_;
  std::FILE* file_;
  OutputContainer container_;
  int systemError_ = 0;
};

}  // namespace minihost
