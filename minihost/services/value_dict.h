// ValueDict: the host's typed value dictionary (IQelValueDict). Values are copied in
// and out; a key holds one value of one type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "minihost/dict_value.h"
#include "minihost/host_object.h"
#include "minihost/host_results.h"

namespace minihost {

class ValueDict final : public HostObject<ValueDict, IQelValueDict> {
 public:
  // Registry entries are permanent: they live as long as the host.
  explicit ValueDict(HostContext& context, bool permanent = false) : HostObject(context, permanent) {}

  QelResult QEL_CALL CountKeys(int32_t* countOut) override;
  QelResult QEL_CALL Remove(const char* key) override;
  QelResult QEL_CALL Get(int32_t type, void* buffer, int32_t size, const char* key) override;
  QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) override;

  void* QueryExtra(const InterfaceId& iid);

  // The host's own reading, without passing the check point.
  bool FindInteger(const std::string& key, int32_t* out) const;
  bool FindId(const std::string& key, QelGuid* out) const;
  std::vector<DictValue> Values() const;
  void Clear() { values_.clear(); }

  // The ValueDict behind dict when this host made it, else null.
  static ValueDict* FromInterface(IQelValueDict* dict);

 private:
  struct Value {
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  const Value* Find(const std::string& key, int32_t type) const;

  std::map<std::string, Value> values_;
};

}  // namespace minihost
