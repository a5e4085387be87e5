// The module's five entry points. The three class queries are walks over the class
// table, each with a visitor that does the query's part.
#include "host/exports.h"

#include "frame/class_table.h"
#include "frame/interface_object.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

namespace {

// A class record names the published class-factory interface, with version 1.
constexpr uint32_t kClassRecordInterfaceVersion = 1;

struct ClassFormQuery {
  int32_t* instanceSizeOut;
  InstanceCreateHook* createHookOut;
  InstanceDestroyHook* destroyHookOut;
  bool found;
};

int32_t ReportClassForm(const ClassId&, uint32_t, int32_t instanceSize, InstanceCreateHook createHook,
                        InstanceDestroyHook destroyHook, void* context) {
  auto* query = static_cast<ClassFormQuery*>(context);
  *query->instanceSizeOut = instanceSize;
  *query->createHookOut = createHook;
  *query->destroyHookOut = destroyHook;
  query->found = true;
  return 1;  // the first class visited is the one asked for
}

struct InterfaceQuery {
  const InterfaceId* wanted;
  InterfaceConstructHook found;
};

int32_t FindConstructHook(const ClassId&, uint32_t, const InterfaceId& interfaceId, uint32_t,
                          InterfaceConstructHook constructHook, void* context) {
  auto* query = static_cast<InterfaceQuery*>(context);
  if (interfaceId != *query->wanted) return 0;
  query->found = constructHook;
  return 1;
}

// Counts the records when next is null, else writes them one after the other.
struct ClassInfoWriter {
  int32_t count;
  ClassInfoRecord* next;
};

int32_t WriteClassRecord(const ClassId& classId, uint32_t classVersion, int32_t, InstanceCreateHook,
                         InstanceDestroyHook, void* context) {
  auto* writer = static_cast<ClassInfoWriter*>(context);
  ++writer->count;
  if (writer->next != nullptr) {
    *writer->next++ = ClassInfoRecord{classId, classVersion, IID_IClassFactory, kClassRecordInterfaceVersion};
  }
  return 0;
}

int32_t WriteInterfaceRecord(const ClassId& classId, uint32_t classVersion, const InterfaceId& interfaceId,
                             uint32_t interfaceVersion, InterfaceConstructHook, void* context) {
  auto* writer = static_cast<ClassInfoWriter*>(context);
  ++writer->count;
  if (writer->next != nullptr) {
    *writer->next++ = ClassInfoRecord{classId, classVersion, interfaceId, interfaceVersion};
  }
  return 0;
}

}  // namespace

QEL_EXPORT QelResult QEL_CALL DllGetClassForm(const ClassId* classId, int32_t* instanceSizeOut,
                                              InstanceCreateHook* createHookOut, InstanceDestroyHook* destroyHookOut) {
  ClassFormQuery query{instanceSizeOut, createHookOut, destroyHookOut, false};
  VisitClassTable(classId, ReportClassForm, nullptr, &query);
  return query.found ? kOk : ErrClassUnavailable;
}

QEL_EXPORT QelResult QEL_CALL DllGetClassInfo(IQelAllocator* allocator, ClassInfoRecord** recordsOut) {
  ClassInfoWriter writer{0, nullptr};
  VisitClassTable(nullptr, WriteClassRecord, WriteInterfaceRecord, &writer);

  const auto size = static_cast<uint32_t>((writer.count + 1) * sizeof(ClassInfoRecord));
  auto* records = static_cast<ClassInfoRecord*>(allocator->Alloc(size));
  *recordsOut = records;
  if (records == nullptr) return ErrOutOfMemory;

  writer.next = records;
  VisitClassTable(nullptr, WriteClassRecord, WriteInterfaceRecord, &writer);
  // Only the two ids mark the end; the version words are left as the allocator gave them.
  writer.next->classId = NullId;
  writer.next->interfaceId = NullId;
  return kOk;
}

QEL_EXPORT QelResult QEL_CALL DllGetInterface(InstanceHeader* instance, const ClassId* classId, const InterfaceId* iid,
                                              void** interfaceOut) {
  InterfaceQuery query{iid, nullptr};
  VisitClassTable(classId, nullptr, FindConstructHook, &query);
  if (query.found == nullptr) return ErrNoInterface;
  return query.found(instance, interfaceOut);
}

QEL_EXPORT QelResult QEL_CALL DllGetClassObject(const ClassId*, const InterfaceId*, void**) {
  return ErrClassUnavailable;  // nothing here is made through a class factory
}

QEL_EXPORT QelResult QEL_CALL DllCanUnloadNow() { return LiveObjectCount == 0 ? kOk : ErrStillInUse; }
