// Registry: the entries that classes register, one value dictionary for each
// (class id, interface id), and the compressor lookups answered from them.
#pragma once

#include <cstddef>
#include <vector>

#include "host/qel_types.h"

namespace minihost {

class HostContext;
class ValueDict;

inline constexpr const char kCompressorFormatKey[] = "CompressorFormat";
inline constexpr const char kCompressorNameKey[] = "CompressorName";
inline constexpr const char kCompressorIdKey[] = "CompressorID";

class Registry {
 public:
  struct Entry {
    ClassId classId;
    InterfaceId interfaceId;
    ValueDict* dict;  // one reference, the registry's
  };

  Registry() = default;
  ~Registry() { Clear(); }
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The entry's dictionary, made when the pair is new. A pair registered again keeps
  // its dictionary, emptied, so a dictionary handed out earlier stays valid.
  ValueDict* Add(HostContext& context, const ClassId& classId, const InterfaceId& iid);
  ValueDict* Find(const ClassId& classId, const InterfaceId& iid) const;
  bool Remove(const ClassId& classId, const InterfaceId& iid);
  size_t size() const { return entries_.size(); }
  const Entry& at(size_t index) const { return entries_[index]; }
  void Clear();

  // The "CompressorID" that compressorId registered (under IQelSoundDecompress) with
  // "CompressorFormat" familyId.
  bool FindCompressorCode(const ClassId& compressorId, const ClassId& familyId, int32_t* codeOut) const;
  // The class that registered code as its "CompressorID" under familyId.
  bool FindCompressorId(int32_t code, const ClassId& familyId, ClassId* compressorIdOut) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace minihost
