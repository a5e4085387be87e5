/*
 * Turns rows of data into host registry entries: each row obtains a dictionary from the registrar,
 * which is then filled value by value.
 */
#include "frame/registry_entries.h"

#include "host/qel_results.h"

namespace {

QelResult FillEntry(IQelValueDict* dict, const RegistryValue* values, size_t count) {
  // An entry whose values pointer is null must have a count of 0, so that nothing is read through
  // it.
  for (size_t i = 0; i < count; ++i) {
    const RegistryValue& v = values[i];
    const QelResult r = dict->Put(v.type, v.value, v.size, v.key);
    if (r != kOk) return r;
  }
  return kOk;
}

}  // namespace

QelResult MakeRegistryEntries(IQelRegistrar* registrar, void* registry, const RegistryEntry* entries,
                              size_t entryCount) {
  for (size_t i = 0; i < entryCount; ++i) {
    const RegistryEntry& e = entries[i];
    IQelValueDict* dict = nullptr;  // the registrar's: no reference is taken or given back
    QelResult r = registrar->AddRegistryEntry(registry, e.classId, e.interfaceId, &dict);
    if (r != kOk) return r;
    r = FillEntry(dict, e.values, e.valueCount);
    if (r != kOk) return r;
  }
  return kOk;
}
