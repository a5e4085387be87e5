/*
 * Builds and tears down everything one host owns, loads a module into it, and makes instances of
 * the module's and the host's classes. The constructor enters the host's codecs in the registry;
 * LoadModule later has the module's classes register in that same registry. Whether registering or
 * answering a caller, CreateInstance goes through an InstanceRef, while CreateHostClassInstance
 * makes the host's own objects directly. Which classes count as the host's depends on whether the
 * build has libsndfile.
 */
#include "minihost/host_context.h"

#include "minihost/codecs/alaw_compression_info.h"
#include "minihost/codecs/alaw_compressor.h"
#include "minihost/codecs/alaw_decompressor.h"
#if MINIHOST_HAVE_SNDFILE
#include "minihost/codecs/g72x_compression_info.h"
#include "minihost/codecs/g72x_decompressor.h"
#include "minihost/codecs/g72x_encodings.h"
#endif
#include "minihost/codecs/linear_compression_info.h"
#include "minihost/codecs/linear_compressor.h"
#include "minihost/codecs/linear_decompressor.h"
#include "minihost/codecs/linear_encodings.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_names.h"
#include "minihost/libraries/dynamic_library.h"
#include "minihost/module/instance_ref.h"
#include "minihost/module/loaded_module.h"
#include "minihost/services/file_lookup.h"
#include "minihost/services/handle_memory.h"
#include "minihost/services/host_allocator.h"
#include "minihost/services/host_services.h"
#include "minihost/services/media_services.h"
#include "minihost/services/registrar.h"
#include "minihost/services/sound_services.h"
#include "minihost/services/value_dict.h"

namespace minihost {

// These free functions let the templates in host_object.h reach the context with only a forward
// declaration of HostContext.
QelResult PassCheckPoint(HostContext& context, HostOp op) { return context.Pass(op); }
void NoteObjectBorn(HostContext& context, bool permanent) { context.ObjectBorn(permanent); }
void NoteObjectGone(HostContext& context, bool permanent) { context.ObjectGone(permanent); }

namespace {

// The ADPCM decoders, where libsndfile is there to decode.
bool IsG72xClass(const ClassId& classId) {
#if MINIHOST_HAVE_SNDFILE
  return FindG72xEncoding(classId) != nullptr;
#else
  (void)classId;
  // Without libsndfile the ADPCM ids are not the host's, so IsHostClass and FileForClass disown
  // them too.
  return false;
#endif
}

// Hands out object for iid and lets go of the reference it was made with.
template <class T>
QelResult Answer(T* object, const InterfaceId& iid, void** out) {
  // A new object starts at one reference. If the query succeeds the count goes to 2 and Release
  // brings it back to 1, the caller's. If it fails, by a wrong iid or an injected fault, Release
  // takes 1 to 0 and deletes the object.
  const QelResult r = object->QueryInterface(&iid, out);
  object->Release();
  return r;
}

}  // namespace

// Members are initialised in their declared order: the fault plan, counters and registry_ are
// ready when the services are made, but module_ and observer_ are not, so a service's constructor
// must not use them.
HostContext::HostContext()
    : hostPath_(ProgramPath()),
      allocator_(new HostAllocator(*this)),
      handleMemory_(new HandleMemory(*this)),
      fileLookup_(new FileLookup(*this)),
      registrar_(new Registrar(*this, &registry_)),
      services_(new HostServices(*this)) {
  RegisterHostCompressors();
}

// The module is unloaded while the services it was given still exist, and these then go in reverse
// order of their making. The counters are members, so they outlast this body and can still be
// updated as the objects go.
HostContext::~HostContext() {
  registry_.Clear();
  if (module_) module_->Unload(liveInstances_);
  services_->Release();
  registrar_->Release();
  fileLookup_->Release();
  handleMemory_->Release();
  allocator_->Release();
}

IQelHostServices* HostContext::services() const { return services_; }
IQelAllocator* HostContext::allocator() const { return allocator_; }
IQelHandleMemory* HostContext::handleMemory() const { return handleMemory_; }
IQelFileLookup* HostContext::fileLookup() const { return fileLookup_; }
IQelRegistrar* HostContext::registrar() const { return registrar_; }

HostStats HostContext::stats() const {
  HostStats s;
  s.liveObjects = liveObjects_;
  s.liveBlocks = liveBlocks_;
  s.liveHandles = liveHandles_;
  s.liveInstances = liveInstances_;
  s.calls = calls_;
  return s;
}

QelResult HostContext::LoadModule(const std::string& path) {
  if (module_) return ErrAlreadyOpen;
  loadError_.clear();
  // Kept local until Load succeeds, so a failed load leaves module_ null and another path can be
  // tried.
  auto module = std::make_unique<LoadedModule>();
  QelResult r = module->Load(path, allocator_, &loadError_);
  if (r != kOk) {
    module->Unload(0);
    return r;
  }
  // Must come before registration, which reads the class list through module_. If registration
  // fails the module stays in place, and a further LoadModule answers ErrAlreadyOpen.
  module_ = std::move(module);
  r = RegisterModuleClasses();
  if (r != kOk && loadError_.empty()) loadError_ = "registration failed";
  return r;
}

QelResult HostContext::RegisterModuleClasses() {
  for (const ClassDescription& c : module_->classes()) {
    // A class without IQelRegister is passed over, not treated as a failure.
    if (!module_->ClassOffers(c.classId, IID_IQelRegister)) continue;
    IQelRegister* reg = nullptr;
    if (QelResult r = CreateInstance(c.classId, IID_IQelRegister, reinterpret_cast<void**>(&reg))) {
      loadError_ = "no IQelRegister on class " + IdName(c.classId);
      return r;
    }
    const QelResult r = reg->Register(registrar_, &registry_);
    // Released before the result is looked at, so the failure path gives the reference back too.
    reg->Release();
    if (r != kOk) {
      loadError_ = "class " + IdName(c.classId) + " failed to register";
      return r;
    }
  }
  return kOk;
}

QelResult HostContext::RegisterHostCompressor(const ClassId& classId, const char* name, int32_t code) {
  ValueDict* entry = registry_.Add(*this, classId, IID_IQelSoundDecompress);
  // The third argument is the value's size in bytes: 16 for a class id, 4 for the integer, and 0
  // with the string. For A-law the three values are AuClassId, "alaw" and 27.
  if (QelResult r = entry->Put(kDictId, &AuClassId, 16, kCompressorFormatKey)) return r;
  if (QelResult r = entry->Put(kDictString, name, 0, kCompressorNameKey)) return r;
  return entry->Put(kDictInteger, &code, 4, kCompressorIdKey);
}

QelResult HostContext::RegisterHostCompressors() {
  if (QelResult r = RegisterHostCompressor(AlawClassId, "alaw", kAuAlaw8)) return r;
  for (const LinearEncoding& e : kLinearEncodings) {
    if (QelResult r = RegisterHostCompressor(e.classId, e.name, e.code)) return r;
  }
#if MINIHOST_HAVE_SNDFILE
  for (const G72xEncoding& e : kG72xEncodings) {
    if (QelResult r = RegisterHostCompressor(e.classId, e.name, e.code)) return r;
  }
#endif
  return kOk;
}

// Keep this in step with the cases of CreateHostClassInstance: a class missing here gets no host
// path from FileForClass.
bool HostContext::IsHostClass(const ClassId& classId) {
  return classId == SoundServicesClassId || classId == MediaServicesClassId || classId == AlawClassId ||
         FindLinearEncoding(classId) != nullptr || IsG72xClass(classId);
}

std::string HostContext::FileForClass(const ClassId& classId) const {
  if (IsHostClass(classId)) return hostPath_;
  if (module_ && module_->FindClass(classId) != nullptr) return module_->path();
  return std::string();
}

QelResult HostContext::CreateInstance(const ClassId& classId, const InterfaceId& iid, void** out) {
  *out = nullptr;
  // This reference ends with the call; afterwards only the interface handed out keeps the instance
  // in use.
  InstanceRef instance;
  if (QelResult r = instance.Make(*this, classId)) return r;
  return instance.QueryInterface(iid, out);
}

QelResult HostContext::CreateHostClassInstance(const ClassId& classId, const InterfaceId& iid, void** out) {
  *out = nullptr;
  if (classId == SoundServicesClassId) return Answer(new SoundServices(*this), iid, out);
  if (classId == MediaServicesClassId) return Answer(new MediaServices(*this), iid, out);
  // Each codec interface has an object type of its own, so iid picks what to construct and must
  // match exactly: even IID_IQelUnknown gets ErrNoInterface here.
  if (classId == AlawClassId) {
    if (iid == IID_IQelSoundDecompress) return Answer(new AlawDecompressor(*this), iid, out);
    if (iid == IID_IQelSoundCompress) return Answer(new AlawCompressor(*this), iid, out);
    if (iid == IID_IQelCompressionInfo) return Answer(new AlawCompressionInfo(*this), iid, out);
    return ErrNoInterface;
  }
  if (const LinearEncoding* e = FindLinearEncoding(classId)) {
    if (iid == IID_IQelSoundDecompress) return Answer(new LinearDecompressor(*this, *e), iid, out);
    if (iid == IID_IQelSoundCompress) return Answer(new LinearCompressor(*this, *e), iid, out);
    if (iid == IID_IQelCompressionInfo) return Answer(new LinearCompressionInfo(*this, *e), iid, out);
    return ErrNoInterface;
  }
#if MINIHOST_HAVE_SNDFILE
  if (const G72xEncoding* e = FindG72xEncoding(classId)) {
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): Answer's Release gives its reference back
    if (iid == IID_IQelSoundDecompress) return Answer(new G72xDecompressor(*this, *e), iid, out);
    if (iid == IID_IQelCompressionInfo) return Answer(new G72xCompressionInfo(*this, *e), iid, out);
    return ErrNoInterface;
  }
#endif
  // Tells an unknown class apart from a known one that lacks the interface, which answers
  // ErrNoInterface.
  return ErrClassUnavailable;
}

}  // namespace minihost
