/*
 * Drives the module through its five exports. Load opens the library, resolves the exports and
 * builds the class list, which the lookups then search; NewInstance asks the module for a class's
 * size and hooks and has InstanceBlock build the instance around them. Load must succeed before
 * NewInstance is called, since that calls the resolved pointers without a null check. Unload
 * closes the library only when no instance lives and the module agrees.
 */
#include "minihost/module/loaded_module.h"

#include "host/qel_ids.h"
#include "minihost/host_context.h"
#include "minihost/host_names.h"
#include "minihost/module/instance_block.h"

namespace minihost {

namespace {

// A class-information array longer than this is taken as unterminated.
constexpr int kMaxClassRecords = 4096;

template <class Fn>
bool Resolve(const DynamicLibrary& library, const char* name, Fn* out, std::string* error) {
  *out = reinterpret_cast<Fn>(library.Symbol(name));
  // The message names the missing export; Load's chain of || stops at the first one, so that name
  // is the one reported.
  if (*out == nullptr) *error = std::string("the module does not export ") + name;
  return *out != nullptr;
}

}  // namespace

// Reached without an Unload, the library is kept rather than closed, since code in it may still be
// in use.
LoadedModule::~LoadedModule() { library_.Keep(); }

QelResult LoadedModule::Load(const std::string& path, IQelAllocator* allocator, std::string* error) {
  if (!library_.Open(path, error)) return ErrModuleLoad;
  path_ = path;
  if (!Resolve(library_, "DllGetClassForm", &getClassForm_, error) ||
      !Resolve(library_, "DllGetClassInfo", &getClassInfo_, error) ||
      !Resolve(library_, "DllGetInterface", &getInterface_, error) ||
      !Resolve(library_, "DllGetClassObject", &getClassObject_, error) ||
      !Resolve(library_, "DllCanUnloadNow", &canUnloadNow_, error)) {
    // An open library lacking an export is not usable as a module, so it is closed before the
    // failure is reported.
    library_.Close();
    return ErrModuleLoad;
  }
  return ListClasses(allocator, error);
}

QelResult LoadedModule::ListClasses(IQelAllocator* allocator, std::string* error) {
  ClassInfoRecord* records = nullptr;
  if (QelResult r = getClassInfo_(allocator, &records)) {
    *error = "DllGetClassInfo failed";
    return r;
  }
  if (records == nullptr) {
    *error = "DllGetClassInfo gave no class list";
    return ErrBadParameter;
  }
  QelResult result = kOk;
  int i = 0;
  for (; i < kMaxClassRecords; ++i) {
    const ClassInfoRecord& rec = records[i];
    // The list ends at a record with both ids null; one null id alone does not end it.
    if (IsNullId(rec.classId) && IsNullId(rec.interfaceId)) break;
    // A class factory record stands for the class itself and adds no interface. For example, the
    // records (A, IClassFactory), (A, X), (B, Y) and the null record give class A with interface X
    // and class B with interface Y.
    if (rec.interfaceId == IID_IClassFactory) {
      classes_.push_back(ClassDescription{rec.classId, rec.classVersion, 0, {}});
      continue;
    }
    // An interface record belongs to its class, listed before it or not.
    ClassDescription* owner = nullptr;
    for (ClassDescription& c : classes_)
      if (c.classId == rec.classId) owner = &c;
    if (owner == nullptr) {
      classes_.push_back(ClassDescription{rec.classId, rec.classVersion, 0, {}});
      // The pointer is taken after push_back, which may move the vector's elements and so
      // invalidate earlier ones.
      owner = &classes_.back();
    }
    owner->interfaces.push_back(InterfaceDescription{rec.interfaceId, rec.interfaceVersion});
  }
  allocator->Free(records);
  // The index reaches the limit only when the loop never met the end record. The array has been
  // freed by now, so nothing below may read records.
  if (i == kMaxClassRecords) {
    *error = "the class list has no terminating record";
    return ErrBadParameter;
  }
  // This pass fills in instanceSize and proves that the module can describe what it lists. The
  // hooks are dropped here; NewInstance asks for them again.
  for (ClassDescription& c : classes_) {
    InstanceCreateHook create = nullptr;
    InstanceDestroyHook destroy = nullptr;
    if (QelResult r = getClassForm_(&c.classId, &c.instanceSize, &create, &destroy)) {
      *error = "DllGetClassForm refuses a class the module lists: " + IdName(c.classId);
      result = r;
      break;
    }
  }
  return result;
}

const ClassDescription* LoadedModule::FindClass(const ClassId& classId) const {
  for (const ClassDescription& c : classes_)
    if (c.classId == classId) return &c;
  return nullptr;
}

bool LoadedModule::ClassOffers(const ClassId& classId, const InterfaceId& iid) const {
  const ClassDescription* c = FindClass(classId);
  if (c == nullptr) return false;
  for (const InterfaceDescription& i : c->interfaces)
    if (i.interfaceId == iid) return true;
  return false;
}

QelResult LoadedModule::NewInstance(HostContext& context, const ClassId& classId, InstanceHeader** out) {
  *out = nullptr;
  int32_t size = 0;
  InstanceCreateHook create = nullptr;
  InstanceDestroyHook destroy = nullptr;
  if (QelResult r = getClassForm_(&classId, &size, &create, &destroy)) return r;
  // The header is the host's: an instance must at least hold it.
  if (size < static_cast<int32_t>(sizeof(InstanceHeader)) || create == nullptr || destroy == nullptr)
    return ErrBadParameter;
  InstanceHeader* instance = InstanceBlock::Make(context, classId, size, destroy, getInterface_);
  if (instance == nullptr) return ErrOutOfMemory;
  // The header and its table are already filled, so the hook can use the host's services and the
  // instance's own reference counting.
  if (QelResult r = create(instance)) {
    // The destroy hook belongs to instances whose creation succeeded.
    InstanceBlock::Discard(instance);
    return r;
  }
  *out = instance;
  return kOk;
}

QelResult LoadedModule::CanUnloadNow() const { return canUnloadNow_ != nullptr ? canUnloadNow_() : kOk; }

QelResult LoadedModule::GetClassObject(const ClassId* classId, const InterfaceId* iid, void** out) const {
  return getClassObject_ != nullptr ? getClassObject_(classId, iid, out) : ErrNotOpen;
}

void LoadedModule::Unload(int32_t liveInstances) {
  if (!library_.isOpen()) return;
  // The module is asked only once no instance is left; with one alive, its code and hooks are
  // still needed.
  if (liveInstances == 0 && CanUnloadNow() == kOk) {
    library_.Close();
  } else {
    library_.Keep();
  }
}

}  // namespace minihost
