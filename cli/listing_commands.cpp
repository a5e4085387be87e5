// classes and registry: what the module declares (DllGetClassInfo) and what its
// classes, and the host's own, registered.
#include <cstdio>
#include <cstring>

#include "cli/base/hex_text.h"
#include "cli/commands.h"
#include "cli/session/session.h"

namespace {

// Pads to eight digits, so 1 gives 0x00000001.
std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);  // NOLINT(cert-err33-c): "0x" and 8 digits fit
  return text;
}

// A plain adapter: HexBytes takes a pointer and a length.
std::string HexOf(const std::vector<uint8_t>& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// Byte values that are whole identifiers (receptor and compressor lists) are shown as such.
std::string DescribeBytes(const std::vector<uint8_t>& bytes) {
  // The empty test is needed because 0 is also a multiple of the identifier size. A length that
  // would leave part of an identifier over is shown as hex instead.
  if (bytes.empty() || bytes.size() % sizeof(QelGuid) != 0) return HexOf(bytes);
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += sizeof(QelGuid)) {
    QelGuid id;
    // Copied out because the byte vector promises no alignment for a QelGuid.
    std::memcpy(&id, bytes.data() + i, sizeof id);
    text += (i ? ", " : "") + minihost::IdName(id);
  }
  return text;
}

std::string DescribeValue(const minihost::DictValue& value) {
  // A case formats its value only when the byte count fits the type, so the copies stay inside the
  // vector. A size that does not fit breaks out to the raw form at the end, as does a type not
  // listed here.
  switch (value.type) {
    case kDictInteger:
      if (value.bytes.size() == 4) {
        int32_t v;
        std::memcpy(&v, value.bytes.data(), 4);
        return "integer " + std::to_string(v);
      }
      break;
    case kDictId:
      if (value.bytes.size() == sizeof(QelGuid)) {
        QelGuid id;
        std::memcpy(&id, value.bytes.data(), sizeof id);
        return "id " + minihost::IdName(id);
      }
      break;
    case kDictString: return "string \"" + std::string(value.bytes.begin(), value.bytes.end()) + "\"";
    case kDictBytes: return "bytes[" + std::to_string(value.bytes.size()) + "] " + DescribeBytes(value.bytes);
  }
  // The type's number and the bytes in hex, so that an odd entry still shows all it holds.
  return "type " + std::to_string(value.type) + " " + HexOf(value.bytes);
}

// The classes by the names they go by; an id not listed is shown by its constant alone.
std::string ClassName(const ClassId& id) {
  // Holds a reference to the id, so an entry must name an object that outlives the table, not a
  // temporary.
  struct Named {
    const ClassId& id;
    const char* name;
  };
  static const Named names[] = {
      {AuClassId, "AU"}, {UlawClassId, "ulaw"}, {AuFileEnumClassId, "AuFileEnum"}, {minihost::AlawClassId, "alaw"}};
  // The space belongs to the result: the caller writes it straight before the constant, and an
  // unlisted id leaves no gap.
  for (const Named& n : names)
    if (n.id == id) return std::string(n.name) + " ";
  return "";
}

}  // namespace

void RunClasses(Session& session, std::ostream& out) {
  for (const minihost::ClassDescription& c : session.host().Classes()) {
    // The class version is printed in hex, the interface versions below it in decimal.
    out << ClassName(c.classId) << minihost::IdName(c.classId) << " " << minihost::IdToString(c.classId) << " version "
        << Hex32(c.classVersion) << ", instances of " << c.instanceSize << " bytes\n";
    for (const minihost::InterfaceDescription& i : c.interfaces)
      out << "  " << minihost::IdName(i.interfaceId) << " " << minihost::IdToString(i.interfaceId) << " version "
          << i.interfaceVersion << "\n";
  }
}

void RunRegistry(Session& session, std::ostream& out) {
  for (const minihost::RegistryEntryView& entry : session.host().RegistryEntries()) {
    out << minihost::IdName(entry.classId) << " " << minihost::IdName(entry.interfaceId) << "\n";
    // Each value of the entry's dictionary goes on an indented line under its class and interface.
    for (const minihost::DictValue& value : minihost::ListDictValues(entry.entry))
      out << "  " << value.key << ": " << DescribeValue(value) << "\n";
  }
}
