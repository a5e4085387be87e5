// ulaw_IQelRegister: registers the mu-law decompressor as compressor number 1 of the AU
// format family, which is how the host finds it for AU encoding 1.
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "frame/registry_entries.h"
#include "host/qel_ids.h"

namespace {

constexpr int32_t kUlawCompressorCode = 1;  // the AU encoding number of mu-law

// AuClassId is also the sample type of sound read from AU files.
constexpr RegistryValue kDecompressorValues[] = {
    IdValue("CompressorFormat", AuClassId),
    StringValue("CompressorName", "ulaw"),
    IntegerValue("CompressorID", kUlawCompressorCode),
};

// Only the decompressor gets an entry; the host reaches the class's other interfaces
// through its class id.
constexpr RegistryEntry kUlawEntries[] = {
    {&UlawClassId, &IID_IQelSoundDecompress, kDecompressorValues, std::size(kDecompressorValues)},
};

}  // namespace

class ulaw_IQelRegister final : public InterfaceObject<ulaw_IQelRegister, IQelRegister> {
 public:
  explicit ulaw_IQelRegister(InstanceHeader* owner) : InterfaceObject(owner) {}

  QelResult QEL_CALL Register(IQelRegistrar* registrar, void* registry) override {
    return MakeRegistryEntries(registrar, registry, kUlawEntries);
  }
};

QelResult QEL_CALL Construct_ulaw_IQelRegister(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelRegister>(instance, interfaceOut);
}
