// LoadedModule: the loaded module, reached only through its five exports; the classes
// it lists; and the class instances the host makes of them.
#pragma once

#include <string>
#include <vector>

#include "host/module.h"
#include "host/qel_interfaces.h"
#include "minihost/class_description.h"
#include "minihost/libraries/dynamic_library.h"

namespace minihost {

class HostContext;

class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Loads the library, resolves the five exports and lists the classes, freeing the
  // class-information array with allocator, which the module allocated it from.
  QelResult Load(const std::string& path, IQelAllocator* allocator, std::string* error);

  const std::string& path() const { return path_; }
  const std::vector<ClassDescription>& classes() const { return classes_; }
  const ClassDescription* FindClass(const ClassId& classId) const;
  bool ClassOffers(const ClassId& classId, const InterfaceId& iid) const;

  // A new instance of the class: allocated with the size DllGetClassForm reports,
  // its header filled, its create hook run. The caller holds its one reference.
  QelResult NewInstance(HostContext& context, const ClassId& classId, InstanceHeader** out);

  QelResult CanUnloadNow() const;
  // The module's DllGetClassObject, passed through; ErrNotOpen before a load.
  QelResult GetClassObject(const ClassId* classId, const InterfaceId* iid, void** out) const;
  // Unloads the library when nothing of it can still be running: DllCanUnloadNow
  // answers 0 and no instance is left. Otherwise it stays loaded.
  void Unload(int32_t liveInstances);

 private:
  QelResult ListClasses(IQelAllocator* allocator, std::string* error);

  DynamicLibrary library_;
  std::string path_;
  DllGetClassFormFn getClassForm_ = nullptr;
  DllGetClassInfoFn getClassInfo_ = nullptr;
  DllGetInterfaceFn getInterface_ = nullptr;
  DllGetClassObjectFn getClassObject_ = nullptr;
  DllCanUnloadNowFn canUnloadNow_ = nullptr;
  std::vector<ClassDescription> classes_;
};

}  // namespace minihost
