// MemoryValueDict: an IQelValueDict over a map, for tests. Get copies a value stored
// under the key with the same type; a missing key or another type answers
// `missingResult`. Every key asked for is recorded in `getKeys`, in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/counted.h"

class MemoryValueDict final : public Counted<IQelValueDict> {
 public:
  struct Value {
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  std::map<std::string, Value> values;
  std::vector<std::string> getKeys;
  QelResult missingResult = ErrBadParameter;

  void PutInt(const std::string& key, int32_t v) { Store(key, kDictInteger, &v, sizeof v); }
  void PutId(const std::string& key, const QelGuid& id) { Store(key, kDictId, &id, sizeof id); }

  QelResult QEL_CALL CountKeys(int32_t* countOut) override {
    *countOut = static_cast<int32_t>(values.size());
    return kOk;
  }
  QelResult QEL_CALL Remove(const char* key) override {
    return values.erase(key) ? kOk : missingResult;
  }
  QelResult QEL_CALL Get(int32_t type, void* buffer, int32_t size, const char* key) override {
    getKeys.push_back(key);
    auto it = values.find(key);
    if (it == values.end() || it->second.type != type || size < 0) return missingResult;
    const std::vector<uint8_t>& b = it->second.bytes;
    std::memcpy(buffer, b.data(), std::min(b.size(), static_cast<size_t>(size)));
    return kOk;
  }
  QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) override {
    const size_t n = type == kDictString ? std::strlen(static_cast<const char*>(value)) + 1 : static_cast<size_t>(size);
    Store(key, type, value, n);
    return kOk;
  }

 private:
  void Store(const std::string& key, int32_t type, const void* v, size_t n) {
    const auto* p = static_cast<const uint8_t*>(v);
    values[key] = Value{type, std::vector<uint8_t>(p, p + n)};
  }
};
