// MemoryValueDict: an IQelValueDict in memory, for tests. It keeps its entries in the
// order of their first Put. Get copies a value stored under the key with the same
// type; a missing key or another type answers `missingResult`, as Remove does for a
// missing key. Every key asked for is recorded in `getKeys`, in order; the Nth Put can
// be made to fail, and Release goes to a call log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class MemoryValueDict final : public Counted<IQelValueDict> {
 public:
  struct Entry {
    int32_t type;
    std::string key;
    std::vector<uint8_t> value;
  };
  std::vector<Entry> entries;  // in the order of their first Put
  std::vector<std::string> getKeys;
  QelResult missingResult = ErrBadParameter;
  int32_t putCalls = 0;
  int32_t failPutAt = -1;  // the Put with this index (0-based) fails with putFailure
  QelResult putFailure = ErrOutOfMemory;
  CallLog* log = nullptr;
  std::string name = "dict";

  void PutInt(const std::string& key, int32_t v) { Store(key, kDictInteger, &v, sizeof v); }
  void PutId(const std::string& key, const QelGuid& id) { Store(key, kDictId, &id, sizeof id); }

  const Entry* Find(const std::string& key) const {
    for (const Entry& e : entries)
      if (e.key == key) return &e;
    return nullptr;
  }

  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelValueDict>::Release();
  }
  QelResult QEL_CALL CountKeys(int32_t* countOut) override {
    *countOut = static_cast<int32_t>(entries.size());
    return kOk;
  }
  QelResult QEL_CALL Remove(const char* key) override {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->key == key) {
        entries.erase(it);
        return kOk;
      }
    }
    return missingResult;
  }
  QelResult QEL_CALL Get(int32_t type, void* buffer, int32_t size, const char* key) override {
    getKeys.push_back(key);
    const Entry* e = Find(key);
    if (e == nullptr || e->type != type || size < 0) return missingResult;
    std::memcpy(buffer, e->value.data(), std::min(e->value.size(), static_cast<size_t>(size)));
    return kOk;
  }
  QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) override {
    if (putCalls++ == failPutAt) return putFailure;
    const size_t n = type == kDictString ? std::strlen(static_cast<const char*>(value)) + 1 : static_cast<size_t>(size);
    Store(key, type, value, n);
    return kOk;
  }

 private:
  void Store(const std::string& key, int32_t type, const void* v, size_t n) {
    const auto* p = static_cast<const uint8_t*>(v);
    Entry entry{type, key, std::vector<uint8_t>(p, p + n)};
    for (Entry& e : entries) {
      if (e.key == key) {
        e = std::move(entry);
        return;
      }
    }
    entries.push_back(std::move(entry));
  }
};
