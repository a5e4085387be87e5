#include "minihost/services/media_services.h"

#include <cstring>
#include <string>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host.h"
#include "minihost/host_classes.h"
#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"
#include "minihost/services/headed_file_item.h"
#include "minihost/services/memory_media_item.h"
#include "minihost/services/open_file_item.h"
#include "minihost/streams/file_byte_stream.h"
#include "minihost/streams/headed_byte_stream.h"
#include "minihost/streams/header_dropping_stream.h"

namespace minihost {

namespace {

// Room for any path the host's items hold.
constexpr int32_t kNameBufferSize = 4096;

QelResult ItemPath(IQelMediaItem* item, std::string* path) {
  if (item == nullptr) return ErrBadParameter;
  char name[kNameBufferSize];
  if (QelResult r = item->GetName(name, kNameBufferSize)) return r;
  if (name[0] == '\0') return ErrBadParameter;
  *path = name;
  return kOk;
}

// The host's memory item behind item, or null for any other item. Only a failure of the
// question itself is returned.
QelResult FindMemoryItem(IQelMediaItem* item, MemoryMediaItem** memoryOut) {
  QelResult failure;
  *memoryOut = FindHostObject<MemoryMediaItem>(item, IID_HostMemoryItem, &failure);
  return failure;
}

// The host's open-file item behind item, or null for any other item; as FindMemoryItem.
QelResult FindOpenFileItem(IQelMediaItem* item, OpenFileItem** openOut) {
  QelResult failure;
  *openOut = FindHostObject<OpenFileItem>(item, IID_HostOpenFileItem, &failure);
  return failure;
}

// The host's headed file item behind item, or null for any other item; as FindMemoryItem.
QelResult FindHeadedItem(IQelMediaItem* item, HeadedFileItem** headedOut) {
  QelResult failure;
  *headedOut = FindHostObject<HeadedFileItem>(item, IID_HostHeadedFileItem, &failure);
  return failure;
}

// The file the program holds open for item, a file item of the host's; null for any
// other item, and for a file item that names its file by its path alone.
QelResult FindOpenInput(IQelMediaItem* item, std::shared_ptr<ReadableFile>* fileOut) {
  QelResult failure;
  if (const auto* file = FindHostObject<FileMediaItem>(item, IID_HostFileItem, &failure)) *fileOut = file->file();
  return failure;
}

// A stream on the file item names, opened: input, the program's open file, where it has
// one, else the file at the item's path.
QelResult OpenFileOf(HostContext& context, IQelMediaItem* item, std::shared_ptr<ReadableFile> input,
                     FileByteStream** streamOut) {
  if (input == nullptr) {
    if (QelResult r = FindOpenInput(item, &input)) return r;
  }
  FileByteStream* stream = nullptr;
  if (input != nullptr) {
    stream = new FileByteStream(context, std::move(input));
  } else {
    std::string path;
    if (QelResult r = ItemPath(item, &path)) return r;
    stream = new FileByteStream(context, path, FileAccess::kRead);
  }
  if (QelResult r = stream->Open(kOpenModeRead, kOpenFlagMediaData)) {
    stream->Release();
    return r;
  }
  *streamOut = stream;
  return kOk;
}

}  // namespace

QelResult QEL_CALL MediaServices::NewItemForPath(const char* path, IQelMediaItem** itemOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kNewItemForPath)) return r;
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
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kOpenItemForReading)) return r;
    if (streamOut == nullptr || request == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    // A file item holds its data in one format only, the one its reader asks for.
    if (request->cfFormat != kAuFormatCode) return ErrFormatNotSupported;
    MemoryMediaItem* memory = nullptr;
    if (QelResult r = FindMemoryItem(item, &memory)) return r;
    if (memory != nullptr) {
      MemoryByteStream* stream = memory->OpenForReading();
      if (QelResult r = stream->Open(kOpenModeRead, kOpenFlagMediaData)) {  // handed out open, as a file's is
        stream->Release();
        return r;
      }
      *streamOut = stream;
      return kOk;
    }
    HeadedFileItem* headed = nullptr;
    if (QelResult r = FindHeadedItem(item, &headed)) return r;
    // Handed out open, so that it stays readable for as long as anyone holds it: a reader
    // closes only a stream it opened itself, and a receptor may keep a sound stream over
    // this one after the reader is done (an export from an AU reader does).
    FileByteStream* stream = nullptr;
    if (QelResult r = OpenFileOf(context(), item, headed != nullptr ? headed->file() : nullptr, &stream)) return r;
    if (headed != nullptr) {
      *streamOut = new HeadedByteStream(context(), headed->header(), stream);
      stream->Release();  // the headed stream holds it
      return (*streamOut)->Open(kOpenModeRead, kOpenFlagMediaData);
    }
    *streamOut = stream;
    return kOk;
  });
}

QelResult QEL_CALL MediaServices::OpenItemForWriting(IQelMediaItem* item, IQelByteStream** streamOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kOpenItemForWriting)) return r;
    if (streamOut == nullptr) return ErrBadParameter;
    *streamOut = nullptr;
    MemoryMediaItem* memory = nullptr;
    if (QelResult r = FindMemoryItem(item, &memory)) return r;
    if (memory != nullptr) {
      *streamOut = memory->OpenForWriting();
      return kOk;
    }
    OpenFileItem* open = nullptr;
    if (QelResult r = FindOpenFileItem(item, &open)) return r;
    if (open != nullptr) {
      auto* file = new FileByteStream(context(), open->name(), open->file(), open->systemErrorSlot());
      if (!open->dropAuHeader()) {
        *streamOut = file;
        return kOk;
      }
      *streamOut = new HeaderDroppingStream(context(), file);
      file->Release();  // the dropping stream holds it
      return kOk;
    }
    std::string path;
    if (QelResult r = ItemPath(item, &path)) return r;
    *streamOut = new FileByteStream(context(), path, FileAccess::kWrite);
    return kOk;
  });
}

QelResult QEL_CALL MediaServices::LookupFormatCode(const char* name, MediaRequest* requestOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kLookupFormatCode)) return r;
    if (name == nullptr || requestOut == nullptr) return ErrBadParameter;
    if (std::strcmp(name, kAuFormatName) != 0) return ErrFormatNotSupported;
    requestOut->cfFormat = kAuFormatCode;
    return kOk;
  });
}

}  // namespace minihost
