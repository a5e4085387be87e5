// AU_IQelRegister: what the AU class tells the host's registry about itself: its media
// format and file types, the receptor kinds its readers understand and its writer
// provides, and the support-file enumerator of the AuFileEnum class.
#include "frame/class_hooks.h"
#include "frame/interface_object.h"
#include "frame/registry_entries.h"
#include "host/qel_ids.h"

namespace {

// The reader reports the first two kinds. The list is three ids long; the third is
// NullId, which names no receptor kind, so the entry offers exactly those two and a
// host reading all three ids finds nothing it could mistake for a third kind.
constexpr InterfaceId kReaderReceptors[] = {IID_IQelReceptorSoundStream, IID_IQelReceptorSoundBuffer, NullId};
constexpr InterfaceId kStreamReaderReceptors[] = {IID_IQelReceptorSoundStream, IID_IQelReceptorSoundBuffer,
                                                  IID_IQelReceptorMediaInfo};
constexpr InterfaceId kWriterReceptors[] = {IID_IQelReceptorSoundStream};

// Two four-character file type codes in one string; the second ends in two blanks.
constexpr char kAuFileTypes[] = "ULAWAU  ";

constexpr RegistryValue kAgentValues[] = {
    StringValue("Name", "Sun AU Sound"),        StringValue("Format", "kQelCfFormat_AU"),
    StringValue("FileCreator", "????"),         StringValue("FileTypes", kAuFileTypes),
    StringValue("MacScrapTypes", kAuFileTypes), StringValue("FileExts", "*.au"),
};
constexpr RegistryValue kReaderValues[] = {IdListValue("UnderstoodReceptors", kReaderReceptors)};
constexpr RegistryValue kStreamReaderValues[] = {IdListValue("UnderstoodReceptors", kStreamReaderReceptors)};
constexpr RegistryValue kWriterValues[] = {IdListValue("ProvidedReceptors", kWriterReceptors)};

constexpr RegistryEntry kAuEntries[] = {
    {&AuClassId, &IID_IQelAgent, kAgentValues, std::size(kAgentValues)},
    {&AuClassId, &IID_IQelReader, kReaderValues, std::size(kReaderValues)},
    {&AuClassId, &IID_IQelStreamReader, kStreamReaderValues, std::size(kStreamReaderValues)},
    {&AuClassId, &IID_IQelWriter, kWriterValues, std::size(kWriterValues)},
    {&AuFileEnumClassId, &IID_IQelHxSupportFileEnumerator, nullptr, 0},
};

}  // namespace

class AU_IQelRegister final : public InterfaceObject<AU_IQelRegister, IQelRegister> {
 public:
  explicit AU_IQelRegister(InstanceHeader* owner) : InterfaceObject(owner) {}

  QelResult QEL_CALL Register(IQelRegistrar* registrar, void* registry) override {
    return MakeRegistryEntries(registrar, registry, kAuEntries);
  }
};

QelResult QEL_CALL Construct_AU_IQelRegister(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelRegister>(instance, interfaceOut);
}
