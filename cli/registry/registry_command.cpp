// registry: the registry entries of the module and of the host, with their values.
#include <cstring>

#include "cli/base/hex_text.h"
#include "cli/command.h"
#include "cli/session/session.h"
#include "minihost/class_description.h"
#include "minihost/dict_value.h"
#include "minihost/host_names.h"

namespace {

std::string HexOf(const std::vector<uint8_t>& bytes) { return HexBytes(bytes.data(), bytes.size()); }

// Byte values that are whole identifiers (receptor and compressor lists) are shown as such.
std::string DescribeBytes(const std::vector<uint8_t>& bytes) {
  // Empty needs its own test: 0 is a multiple of any size and would pass as a list of no
  // identifiers. If QelGuid takes 16 bytes, 32 bytes show as two names and 20 as hex.
  if (bytes.empty() || bytes.size() % sizeof(QelGuid) != 0) return HexOf(bytes);
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += sizeof(QelGuid)) {
    QelGuid id;
    // Copied, since the bytes in the vector need not be aligned for a QelGuid.
    std::memcpy(&id, bytes.data() + i, sizeof id);
    text += (i ? ", " : "") + minihost::IdName(id);
  }
  return text;
}

std::string DescribeValue(const minihost::DictValue& value) {
  switch (value.type) {
    case kDictInteger:
      // The size is checked before the copy; a value of the wrong length leaves the switch and is
      // shown raw.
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
  // Reached by a type outside the four cases and by an integer or id of the wrong length, so a
  // malformed entry is still listed.
  return "type " + std::to_string(value.type) + " " + HexOf(value.bytes);
}

// Needs run.session to be set. Each entry gives a line with its class and interface, then its
// values, indented by two spaces; one without values gives just the first line.
void RunRegistry(const NoArgs&, const CommandRun& run) {
  Session& session = *run.session;
  std::ostream& out = run.out;
  for (const minihost::RegistryEntryView& entry : session.host().RegistryEntries()) {
    out << minihost::IdName(entry.classId) << " " << minihost::IdName(entry.interfaceId) << "\n";
    for (const minihost::DictValue& value : minihost::ListDictValues(entry.entry))
      out << "  " << value.key << ": " << DescribeValue(value) << "\n";
  }
}

std::unique_ptr<CommandArgs> NewRegistryArgs() {
  return std::make_unique<ArgsOf<NoArgs>>(nullptr, nullptr, RunRegistry);
}

}  // namespace

// A static row keeps one address, so the pointer a CommandLineGrammar holds to it stays valid.
const Command& RegistryCommand() {
  static const Command row = {
      "registry", "the registry entries of the module and the host",
      true,       {{"minihost registry", "each entry's class and interface, and its values"}},
      {},         NewRegistryArgs,
  };
  return row;
}
