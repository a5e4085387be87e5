// classes: what the module declares (DllGetClassInfo): its classes, each with its
// interfaces.
#include <cstdio>

#include "cli/command.h"
#include "cli/session/session.h"
#include "minihost/class_description.h"
#include "minihost/host_classes.h"
#include "minihost/host_names.h"

namespace {

std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);  // NOLINT(cert-err33-c): "0x" and 8 digits fit
  return text;
}

// The classes by the names they go by; an id not listed is shown by its constant alone.
std::string ClassName(const ClassId& id) {
  struct Named {
    const ClassId& id;
    const char* name;
  };
  static const Named names[] = {
      {AuClassId, "AU"}, {UlawClassId, "ulaw"}, {AuFileEnumClassId, "AuFileEnum"}, {minihost::AlawClassId, "alaw"}};
  for (const Named& n : names)
    if (n.id == id) return std::string(n.name) + " ";
  return "";
}

void RunClasses(const NoArgs&, const CommandRun& run) {
  Session& session = *run.session;
  std::ostream& out = run.out;
  for (const minihost::ClassDescription& c : session.host().Classes()) {
    out << ClassName(c.classId) << minihost::IdName(c.classId) << " " << minihost::IdToString(c.classId) << " version "
        << Hex32(c.classVersion) << ", instances of " << c.instanceSize << " bytes\n";
    for (const minihost::InterfaceDescription& i : c.interfaces)
      out << "  " << minihost::IdName(i.interfaceId) << " " << minihost::IdToString(i.interfaceId) << " version "
          << i.interfaceVersion << "\n";
  }
}

std::unique_ptr<CommandArgs> NewClassesArgs() { return std::make_unique<ArgsOf<NoArgs>>(nullptr, nullptr, RunClasses); }

}  // namespace

const Command& ClassesCommand() {
  static const Command row = {
      "classes", "the classes and interfaces the module declares",
      true,      {{"minihost classes", "each class with its id, version and interfaces"}},
      {},        NewClassesArgs,
  };
  return row;
}
