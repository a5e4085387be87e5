#include "minihost/services/media_services.h"

#include <cstring>
#include <string>

#include "frame/host_ref.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host_classes.h"
#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"
#include "minihost/services/host_media_item.h"

namespace minihost {

namespace {

// Room for any path the host's items hold.
constexpr int32_t kNameBufferSize = 4096;

// The host's own side of item, which opens its data; for an item of another's, a path
// item of the host's for the file item names. Only a failure of the question whether
// item is the host's is returned, beside a name that cannot be had.
QelResult HostItemOf(HostContext& context, IQelMediaItem* item, HostRef<IHostMediaItem>* out) {
  if (item == nullptr) return ErrBadParameter;
  QelResult failure;
  if (IHostMediaItem* own = FindHostObject<IHostMediaItem>(item, IID_HostMediaItem, &failure)) {
    *out = HostRef<IHostMediaItem>::Share(own);
    return kOk;
  }
  if (failure != kOk) return failure;
  char name[kNameBufferSize];
  if (QelResult r = item->GetName(name, kNameBufferSize)) return r;
  if (name[0] == '\0') return ErrBadParameter;
  *out = HostRef<IHostMediaItem>(new FileMediaItem(context, name));
  return kOk;
}

}  // namespace

QelResult QEL_CALL MediaServices::NewItemForPath(const char* path, IQelMediaItem** itemOut) {
  return Serve(HostOp::kNewItemForPath, [&]() -> QelResult {
    if (itemOut == nullptr) return ErrBadParameter;
    *itemOut = nullptr;
    if (path == nullptr || path[0] == '\0' || std::strlen(path) >= static_cast<size_t>(kNameBufferSize))
      return ErrBadParameter;
    *itemOut = new FileMediaItem(context(), path);
    return kOk;
  });
}

QelResult QEL_CALL MediaServices::Reserved4() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL MediaServices::Reserved5() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL MediaServices::Reserved6() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL MediaServices::Reserved7() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}
QelResult QEL_CALL MediaServices::Reserved8() {
  return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
}

QelResult QEL_CALL MediaServices::OpenItemForReading(IQelMediaItem* item, const MediaRequest* request,
                                                     IQelByteStream** streamOut) {
  return Serve(HostOp::kOpenItemForReading, [&]() -> QelResult {
    if (streamOut == nullptr || request == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    // A file item holds its data in one format only, the one its reader asks for.
    if (request->cfFormat != kAuFormatCode) return ErrFormatNotSupported;
    HostRef<IHostMediaItem> own;
    if (QelResult r = HostItemOf(context(), item, &own)) return r;
    return own->OpenForReading(streamOut);
  });
}

QelResult QEL_CALL MediaServices::OpenItemForWriting(IQelMediaItem* item, IQelByteStream** streamOut) {
  return Serve(HostOp::kOpenItemForWriting, [&]() -> QelResult {
    if (streamOut == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    HostRef<IHostMediaItem> own;
    if (QelResult r = HostItemOf(context(), item, &own)) return r;
    return own->OpenForWriting(streamOut);
  });
}

QelResult QEL_CALL MediaServices::LookupFormatCode(const char* name, MediaRequest* requestOut) {
  return Serve(HostOp::kLookupFormatCode, [&]() -> QelResult {
    if (name == nullptr || requestOut == nullptr) return ErrBadParameter;
    if (std::strcmp(name, kAuFormatName) != 0) return ErrFormatNotSupported;
    requestOut->cfFormat = kAuFormatCode;
    return kOk;
  });
}

}  // namespace minihost
