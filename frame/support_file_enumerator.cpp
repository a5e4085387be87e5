// AuFileEnum_IQelHxSupportFileEnumerator: names the host module files that must ship
// with this module. There is one: the file providing the host's sound services, on
// which the AU and ulaw classes rely for all their format work.
#include <cstddef>
#include <iterator>

#include "frame/class_hooks.h"
#include "frame/host_ref.h"
#include "frame/interface_object.h"
#include "host/qel_ids.h"

namespace {

constexpr ClassId kSupportClasses[] = {SoundServicesClassId};
constexpr int32_t kSupportFileCount = static_cast<int32_t>(std::size(kSupportClasses));

// The buffer the enumerator's own look-ups write a path into.
constexpr size_t kPathBufferSize = 260;

}  // namespace

class AuFileEnum_IQelHxSupportFileEnumerator final
    : public InterfaceObject<AuFileEnum_IQelHxSupportFileEnumerator, IQelHxSupportFileEnumerator> {
 public:
  explicit AuFileEnum_IQelHxSupportFileEnumerator(InstanceHeader* owner) : InterfaceObject(owner) {}

  // Counts the support files only once the host has found each of them.
  QelResult QEL_CALL GetFileCount(int32_t* countOut) override {
    *countOut = 0;
    HostRef<IQelFileLookup> lookup;
    const QelResult r = OpenFileLookup(lookup);
    if (Failed(r)) return r;
    for (const ClassId& supportClass : kSupportClasses) {
      char path[kPathBufferSize];
      const QelResult found = lookup->GetFileForClass(&supportClass, path);
      if (Failed(found)) return found;
    }
    *countOut = kSupportFileCount;
    return kOk;
  }

  QelResult QEL_CALL GetFilePath(int32_t index, char* pathOut) override {
    HostRef<IQelFileLookup> lookup;
    const QelResult r = OpenFileLookup(lookup);
    if (Failed(r)) return r;
    if (index < 0 || index >= kSupportFileCount) return ErrBadParameter;
    return lookup->GetFileForClass(&kSupportClasses[index], pathOut);
  }

 private:
  // A refused request hands out no reference, whatever it left in the out-parameter.
  QelResult OpenFileLookup(HostRef<IQelFileLookup>& lookup) {
    IQelFileLookup* found = nullptr;
    const QelResult r = QueryAs(hostServices(), &found);
    if (Succeeded(r)) lookup = HostRef<IQelFileLookup>(found);
    return r;
  }
};

QelResult QEL_CALL Construct_AuFileEnum_IQelHxSupportFileEnumerator(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AuFileEnum_IQelHxSupportFileEnumerator>(instance, interfaceOut);
}
