/*
 * Ties each class to its instance size, its create and destroy hooks and its interfaces, in
 * constant arrays read by a single walk. The walk hands each row to the caller's visitors, which
 * keep their state behind the context pointer, so listing classes, finding a class and finding an
 * interface share one loop.
 */
#include "frame/class_table.h"

#include <cstddef>

#include "frame/class_hooks.h"
#include "frame/instance_hooks.h"
#include "host/qel_ids.h"

namespace {

struct InterfaceEntry {
  const InterfaceId& interfaceId;
  InterfaceConstructHook construct;
};

struct ClassEntry {
  const ClassId& classId;
  int32_t instanceSize;
  InstanceCreateHook create;
  InstanceDestroyHook destroy;
  const InterfaceEntry* interfaces;
  size_t interfaceCount;
};

const InterfaceEntry kAuInterfaces[] = {
    {IID_IQelRegister, Construct_AU_IQelRegister}, {IID_IQelAgent, Construct_AU_IQelAgent},
    {IID_IQelReader, Construct_AU_IQelReader},     {IID_IQelStreamReader, Construct_AU_IQelStreamReader},
    {IID_IQelWriter, Construct_AU_IQelWriter},     {IID_IQelReceptorSoundStream, Construct_AU_IQelReceptorSoundStream},
};

const InterfaceEntry kUlawInterfaces[] = {
    {IID_IQelRegister, Construct_ulaw_IQelRegister},
    {IID_IQelCompressionInfo, Construct_ulaw_IQelCompressionInfo},
    {IID_IQelSoundCompress, Construct_ulaw_IQelSoundCompress},
    {IID_IQelSoundDecompress, Construct_ulaw_IQelSoundDecompress},
};

const InterfaceEntry kAuFileEnumInterfaces[] = {
    {IID_IQelHxSupportFileEnumerator, Construct_AuFileEnum_IQelHxSupportFileEnumerator},
};

// Taking the array by reference lets the compiler deduce N, so interfaceCount follows when a row
// is added to an interface array.
template <size_t N>
constexpr ClassEntry Class(const ClassId& id, int32_t size, InstanceCreateHook create,
                           const InterfaceEntry (&interfaces)[N]) {
  return {id, size, create, DestroyInstance, interfaces, N};
}

// The order here is the order of every walk, and so of the host's class list and of
// the interface look-ups: the first class offering an interface wins.
const ClassEntry kClassTable[] = {
    Class(AuClassId, kAuInstanceSize, CreateAuInstance, kAuInterfaces),
    Class(UlawClassId, kHeaderOnlyInstanceSize, CreateHeaderOnlyInstance, kUlawInterfaces),
    Class(AuFileEnumClassId, kHeaderOnlyInstanceSize, CreateHeaderOnlyInstance, kAuFileEnumInterfaces),
};

}  // namespace

int32_t VisitClassTable(const ClassId* classFilter, ClassVisitor classVisitor, InterfaceVisitor interfaceVisitor,
                        void* context) {
  for (const ClassEntry& c : kClassTable) {
    // A filter that matches no row leaves both visitors uncalled and the result 0, so a caller
    // must learn of a miss from its own context.
    if (classFilter != nullptr && *classFilter != c.classId) continue;
    if (classVisitor != nullptr) {
      const int32_t stop = classVisitor(c.classId, kClassVersion, c.instanceSize, c.create, c.destroy, context);
      if (stop != 0) return stop;
    }
    if (interfaceVisitor == nullptr) continue;
    for (size_t i = 0; i < c.interfaceCount; ++i) {
      const InterfaceEntry& e = c.interfaces[i];
      const int32_t stop =
          interfaceVisitor(c.classId, kClassVersion, e.interfaceId, kInterfaceVersion, e.construct, context);
      // Leaves both loops at once, so a match in an earlier class cannot be overwritten by a later
      // one.
      if (stop != 0) return stop;
    }
  }
  return 0;
}
