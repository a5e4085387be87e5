// A value dictionary double: keeps the entries in the order they were put, answers
// Get from them, and can fail the Nth Put.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

// Stores typed values as raw bytes, which a test can inspect in entries or look up with Find. Put
// copies the caller's bytes in and keeps one entry per key; Get copies them out only when key and
// type both match. A refused Put leaves the entries unchanged.
class RecordingDict final : public Counted<IQelValueDict> {
 public:
  struct Entry {
    int32_t type;
    std::string key;
    std::vector<uint8_t> value;
  };
  std::vector<Entry> entries;  // in the order of their first Put
  int32_t putCalls = 0;
  int32_t failPutAt = -1;  // the Put with this index (0-based) fails with putFailure
  QelResult putFailure = ErrOutOfMemory;
  CallLog* log = nullptr;
  std::string name = "dict";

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
    return ErrBadParameter;
  }
  QelResult QEL_CALL Get(int32_t type, void* buffer, int32_t size, const char* key) override {
    const Entry* e = Find(key);
    // A key stored with another type is answered like a missing one, and buffer stays untouched.
    if (e == nullptr || e->type != type) return ErrBadParameter;
    // The smaller size wins: a 4-byte value read with size 2 gives its first 2 bytes, still with
    // kOk.
    const size_t n = e->value.size() < static_cast<size_t>(size) ? e->value.size() : static_cast<size_t>(size);
    std::memcpy(buffer, e->value.data(), n);
    return kOk;
  }
  QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) override {
    // Refused calls count too, so with failPutAt 1 only the second Put fails and a retry is
    // stored.
    if (putCalls++ == failPutAt) return putFailure;
    const auto* bytes = static_cast<const uint8_t*>(value);
    // For a string, size is ignored and the terminator is kept: "ab" stores 3 bytes.
    const size_t n = type == kDictString ? std::strlen(static_cast<const char*>(value)) + 1 : static_cast<size_t>(size);
    Entry entry{type, key, std::vector<uint8_t>(bytes, bytes + n)};
    for (Entry& e : entries) {
      if (e.key == key) {
        // Replaces type and value in place, so the entry keeps its position; after a Remove, the
        // key would go to the end.
        e = entry;
        return kOk;
      }
    }
    entries.push_back(entry);
    return kOk;
  }

  const Entry* Find(const std::string& key) const {
    for (const Entry& e : entries)
      if (e.key == key) return &e;
    return nullptr;
  }
};
