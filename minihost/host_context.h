// HostContext: everything one host owns. The module and its class list, the registry,
// the host's permanent services, the fault plan and the counters, and the making of
// class instances, of the module's classes and of the host's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/fault_plan.h"
#include "minihost/host_ops.h"
#include "minihost/host_stats.h"
#include "minihost/run_observer.h"
#include "minihost/services/registry.h"

namespace minihost {

class FileLookup;
class HandleMemory;
class HostAllocator;
class HostServices;
class LoadedModule;
class Registrar;

class HostContext {
 public:
  HostContext();
  ~HostContext();
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;

  QelResult LoadModule(const std::string& path);
  LoadedModule* module() const { return module_.get(); }
  const std::string& loadError() const { return loadError_; }

  // A new instance of classId, of the module or of the host, asked for iid.
  QelResult CreateInstance(const ClassId& classId, const InterfaceId& iid, void** out);
  // A new instance of one of the host's own classes, asked for iid (the module makes
  // its own; CreateInstance chooses which makes a class).
  QelResult CreateHostClassInstance(const ClassId& classId, const InterfaceId& iid, void** out);
  // Whether the host itself provides the class (sound and media services, its codecs).
  static bool IsHostClass(const ClassId& classId);
  // The file providing a class: the host's own program for its classes, the module's
  // file for the module's classes. Empty when neither provides it.
  std::string FileForClass(const ClassId& classId) const;

  IQelHostServices* services() const;
  IQelAllocator* allocator() const;
  IQelHandleMemory* handleMemory() const;
  IQelFileLookup* fileLookup() const;
  IQelRegistrar* registrar() const;
  Registry& registry() { return registry_; }
  const Registry& registry() const { return registry_; }

  FaultPlan& faults() { return faults_; }
  const FaultPlan& faults() const { return faults_; }

  // The check point of every host operation.
  QelResult Pass(HostOp op) {
    ++calls_;
    if (faults_.failCall == 0 || calls_ != faults_.failCall) return kOk;
    faults_.injected = FaultPlan::Injected{true, op, HostOpFailure(op)};
    return faults_.injected.code;
  }

  void ObjectBorn(bool permanent) {
    if (!permanent) ++liveObjects_;
  }
  void ObjectGone(bool permanent) {
    if (!permanent) --liveObjects_;
  }
  void BlockAllocated() { ++liveBlocks_; }
  void BlockFreed() { --liveBlocks_; }
  void HandleAllocated() { ++liveHandles_; }
  void HandleFreed() { --liveHandles_; }
  void InstanceMade() { ++liveInstances_; }
  void InstanceDestroyed() { --liveInstances_; }
  HostStats stats() const;

  // The observer the host's streams and converters tell what a run does, attached by
  // the program for a run and detached (nullptr) when it ends; the program keeps it.
  // With none attached, what they tell goes nowhere.
  void AttachRunObserver(RunObserver* observer) { observer_ = observer != nullptr ? observer : &ignored_; }
  RunObserver& run() { return *observer_; }

 private:
  QelResult RegisterModuleClasses();
  QelResult RegisterHostCompressors();
  QelResult RegisterHostCompressor(const ClassId& classId, const char* name, int32_t code);

  FaultPlan faults_;
  uint64_t calls_ = 0;
  int32_t liveObjects_ = 0;
  int32_t liveBlocks_ = 0;
  int32_t liveHandles_ = 0;
  int32_t liveInstances_ = 0;

  std::string loadError_;
  std::string hostPath_;
  Registry registry_;
  HostAllocator* allocator_;
  HandleMemory* handleMemory_;
  FileLookup* fileLookup_;
  Registrar* registrar_;
  HostServices* services_;
  std::unique_ptr<LoadedModule> module_;
  RunObserver ignored_;
  RunObserver* observer_ = &ignored_;
};

}  // namespace minihost
