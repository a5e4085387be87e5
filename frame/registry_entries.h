// Registry entries as data: each entry names a (class, interface) pair and the typed
// values put into it, in order. Shared by the classes that register with the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "host/qel_interfaces.h"

// One Put: the value at `value`, of `size` bytes (0 for a string), under `key`.
// The pointers come first, so that no padding sits between the fields.
struct RegistryValue {
  const char* key;
  const void* value;
  int32_t type;
  int32_t size;
};

constexpr RegistryValue StringValue(const char* key, const char* text) { return {key, text, kDictString, 0}; }
constexpr RegistryValue IntegerValue(const char* key, const int32_t& value) {
  return {key, &value, kDictInteger, static_cast<int32_t>(sizeof value)};
}
constexpr RegistryValue IdValue(const char* key, const QelGuid& id) {
  return {key, &id, kDictId, static_cast<int32_t>(sizeof id)};
}
// A list of interface ids, put as their bytes one after the other.
template <size_t N>
constexpr RegistryValue IdListValue(const char* key, const InterfaceId (&ids)[N]) {
  return {key, ids, kDictBytes, static_cast<int32_t>(sizeof ids)};
}

struct RegistryEntry {
  const ClassId* classId;
  const InterfaceId* interfaceId;
  const RegistryValue* values;  // null when the entry is made and left empty
  size_t valueCount;
};

// Makes each entry with AddRegistryEntry and fills it with its values, in order. The
// first host call that answers non-zero ends the work with its result; what was made
// before it stays with the registrar, whose dictionaries the module never releases.
QelResult MakeRegistryEntries(IQelRegistrar* registrar, void* registry, const RegistryEntry* entries,
                              size_t entryCount);

template <size_t N>
QelResult MakeRegistryEntries(IQelRegistrar* registrar, void* registry, const RegistryEntry (&entries)[N]) {
  return MakeRegistryEntries(registrar, registry, entries, N);
}
