// Host: the public face of a HostContext.
#include "minihost/host_context.h"
#include "minihost/host_iids.h"
#include "minihost/module/loaded_module.h"
#include "minihost/services/file_media_item.h"
#include "minihost/services/headed_file_item.h"
#include "minihost/services/memory_media_item.h"
#include "minihost/services/open_file_item.h"
#include "minihost/services/value_dict.h"
#include "minihost/streams/file_byte_stream.h"
#include "minihost/streams/memory_byte_stream.h"

namespace minihost {

Host::Host() : context_(std::make_unique<HostContext>()) {}
// Defined where HostContext is a complete type: the unique_ptr needs the full type to delete it.
Host::~Host() = default;

QelResult Host::LoadModule(const std::string& path) { return context_->LoadModule(path); }
const std::string& Host::LoadError() const { return context_->loadError(); }

const std::string& Host::ModulePath() const {
  // The result is a reference, so the empty answer has to outlive the call; a local string would
  // leave it dangling.
  static const std::string kNone;
  return context_->module() != nullptr ? context_->module()->path() : kNone;
}

bool Host::ModuleLoaded() const { return context_->module() != nullptr; }

const std::vector<ClassDescription>& Host::Classes() const {
  static const std::vector<ClassDescription> kNone;
  return context_->module() != nullptr ? context_->module()->classes() : kNone;
}

// Built afresh on each call: entries registered later do not show in a list already returned.
std::vector<RegistryEntryView> Host::RegistryEntries() const {
  const Registry& registry = context_->registry();
  std::vector<RegistryEntryView> out;
  out.reserve(registry.size());
  for (size_t i = 0; i < registry.size(); ++i) {
    const Registry::Entry& e = registry.at(i);
    out.push_back(RegistryEntryView{e.classId, e.interfaceId, e.dict});
  }
  return out;
}

QelResult Host::CanUnloadNow() const {
  // Without a module nothing can object to unloading, so the answer is kOk, whereas GetClassObject
  // answers ErrNotOpen in the same state.
  return context_->module() != nullptr ? context_->module()->CanUnloadNow() : kOk;
}

QelResult Host::GetClassObject(const ClassId* classId, const InterfaceId* iid, void** out) const {
  return context_->module() != nullptr ? context_->module()->GetClassObject(classId, iid, out) : ErrNotOpen;
}

QelResult Host::CreateInstance(const ClassId& classId, const InterfaceId& iid, void** out) {
  return context_->CreateInstance(classId, iid, out);
}

IQelHostServices* Host::Services() { return context_->services(); }
IQelAllocator* Host::Allocator() { return context_->allocator(); }

QelResult Host::NewSoundServices(IQelSoundServices** out) { return Create(SoundServicesClassId, out); }
QelResult Host::NewMediaServices(IQelMediaServices** out) { return Create(MediaServicesClassId, out); }

QelResult Host::NewDict(IQelValueDict** out) {
  *out = new ValueDict(*context_);
  return kOk;
}

QelResult Host::NewItemForPath(const std::string& path, IQelMediaItem** out) {
  *out = nullptr;
  IQelMediaServices* media = nullptr;
  // Any nonzero result counts as failure and leaves out null, as set above.
  if (QelResult r = NewMediaServices(&media)) return r;
  const QelResult r = media->NewItemForPath(path.c_str(), out);
  // The services object is needed for this one call only; it is released whether or not the item
  // was made, and the result is kept in r across the release.
  media->Release();
  return r;
}

QelResult Host::NewMemoryItem(const void* data, size_t size, IQelMediaItem** out) {
  *out = new MemoryMediaItem(*context_, data, size);
  return kOk;
}

QelResult Host::NewItemForOpenFile(const std::string& name, std::FILE* file, IQelMediaItem** out,
                                   OutputContainer container) {
  *out = nullptr;
  if (file == nullptr) return ErrBadParameter;
  *out = new OpenFileItem(*context_, name, file, container);
  return kOk;
}

QelResult Host::NewItemForFile(std::shared_ptr<ReadableFile> file, std::vector<uint8_t> header, IQelMediaItem** out) {
  *out = nullptr;
  if (file == nullptr) return ErrBadParameter;
  // The header alone picks the class: a single byte of it gives a HeadedFileItem, none a
  // FileMediaItem. The caller's share of the file moves into whichever is made.
  if (header.empty())
    *out = new FileMediaItem(*context_, std::move(file));
  else
    *out = new HeadedFileItem(*context_, std::move(file), std::move(header));
  return kOk;
}

// An item that is not an OpenFileItem also gives 0, so 0 alone does not show that the item was of
// the right kind.
int Host::OpenFileItemError(IQelMediaItem* item) {
  const OpenFileItem* open = FindHostObject<OpenFileItem>(item, IID_HostOpenFileItem);
  return open != nullptr ? open->systemError() : 0;
}

// Null for another kind of item. Otherwise the pointer leads to the item's own vector, not to a
// copy, so it must not be used once the item is gone.
const std::vector<uint8_t>* Host::MemoryItemBytes(IQelMediaItem* item) {
  const MemoryMediaItem* memory = FindHostObject<MemoryMediaItem>(item, IID_HostMemoryItem);
  return memory != nullptr ? &memory->bytes() : nullptr;
}

QelResult Host::OpenFileStream(const std::string& path, FileAccess access, IQelByteStream** out) {
  *out = nullptr;
  auto* stream = new FileByteStream(*context_, path, access);
  // The stream is opened before the caller sees it; every access but kRead opens it for writing.
  const QelResult r = stream->Open(access == FileAccess::kRead ? kOpenModeRead : kOpenModeWrite, kOpenFlagNone);
  if (r != kOk) {
    // This function still holds the stream's reference, so Release, not delete, disposes of it,
    // and out stays null.
    stream->Release();
    return r;
  }
  *out = stream;
  return kOk;
}

QelResult Host::OpenFileStream(std::shared_ptr<ReadableFile> file, IQelByteStream** out) {
  *out = nullptr;
  if (file == nullptr) return ErrBadParameter;
  // This overload takes a share in a file that is already there, and opens the stream for reading
  // only.
  auto* stream = new FileByteStream(*context_, std::move(file));
  const QelResult r = stream->Open(kOpenModeRead, kOpenFlagNone);
  if (r != kOk) {
    stream->Release();
    return r;
  }
  *out = stream;
  return kOk;
}

QelResult Host::NewMemoryStream(IQelByteStream** out) {
  *out = new MemoryByteStream(*context_);
  return kOk;
}

QelResult Host::NewMemoryStream(const void* data, size_t size, IQelByteStream** out) {
  *out = new MemoryByteStream(*context_, data, size);
  return kOk;
}

const std::vector<uint8_t>* Host::MemoryStreamBytes(IQelByteStream* stream) {
  const MemoryByteStream* memory = FindHostObject<MemoryByteStream>(stream, IID_HostMemoryStream);
  return memory != nullptr ? &memory->bytes() : nullptr;
}

// This is the live plan, not a copy, so hooks set through it act on later host calls. Calls are
// numbered from 1: after 10 counted calls, a failCall of 11 fails the next one.
FaultPlan& Host::Faults() { return context_->faults(); }
// Returned by value: the counts stay as they were at this call, so a test can compare two of them.
HostStats Host::Stats() const { return context_->stats(); }
HostContext& Host::Context() { return *context_; }

}  // namespace minihost
