/*
 * Entries sit in a vector in the order they were registered, and a lookup scans it from the front,
 * so the first match wins. Each entry owns one reference to its dictionary, which Remove and Clear
 * give back. The compressor lookups read the dictionaries at the time of the call, so a key put
 * after Add counts at once.
 */
#include "minihost/services/registry.h"

#include "host/qel_ids.h"
#include "minihost/services/value_dict.h"

namespace minihost {

namespace {

// False when either key is missing or holds another type. The family may already be written by
// then, so callers use neither value unless this returns true.
bool CompressorFacts(const ValueDict& dict, ClassId* family, int32_t* code) {
  return dict.FindId(kCompressorFormatKey, family) && dict.FindInteger(kCompressorIdKey, code);
}

}  // namespace

ValueDict* Registry::Add(HostContext& context, const ClassId& classId, const InterfaceId& iid) {
  if (ValueDict* existing = Find(classId, iid)) {
    existing->Clear();
    return existing;
  }
  auto* dict = new ValueDict(context, true);
  entries_.push_back(Entry{classId, iid, dict});
  return dict;
}

ValueDict* Registry::Find(const ClassId& classId, const InterfaceId& iid) const {
  for (const Entry& e : entries_)
    if (e.classId == classId && e.interfaceId == iid) return e.dict;
  return nullptr;
}

bool Registry::Remove(const ClassId& classId, const InterfaceId& iid) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->classId == classId && it->interfaceId == iid) {
      ValueDict* dict = it->dict;
      // The pointer is copied out first, since erase invalidates the iterator.
      entries_.erase(it);
      dict->Release();
      return true;
    }
  }
  return false;
}

void Registry::Clear() {
  std::vector<Entry> entries;
  // The registry is already empty when the first Release runs, so nothing can find an entry whose
  // reference is gone.
  entries.swap(entries_);
  for (Entry& e : entries) e.dict->Release();
}

bool Registry::FindCompressorCode(const ClassId& compressorId, const ClassId& familyId, int32_t* codeOut) const {
  for (const Entry& e : entries_) {
    ClassId family;
    int32_t code;
    if (e.classId == compressorId && e.interfaceId == IID_IQelSoundDecompress &&
        CompressorFacts(*e.dict, &family, &code) && family == familyId) {
      *codeOut = code;
      return true;
    }
  }
  return false;
}

bool Registry::FindCompressorId(int32_t code, const ClassId& familyId, ClassId* compressorIdOut) const {
  for (const Entry& e : entries_) {
    ClassId family;
    int32_t registered;
    if (e.interfaceId == IID_IQelSoundDecompress && CompressorFacts(*e.dict, &family, &registered) &&
        family == familyId && registered == code) {
      *compressorIdOut = e.classId;
      return true;
    }
  }
  return false;
}

}  // namespace minihost
