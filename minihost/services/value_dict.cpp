/*
 * Stores typed values as byte copies under string keys. Put is where sizes are checked, and the
 * readers rely on it: an integer is always held as 4 bytes and an id as 16, so FindInteger and
 * FindId copy without testing the length. They and Get share the private Find, which treats a key
 * held under another type as absent. The interface methods run inside Serve, while the host's own
 * readers go straight to the map.
 */
#include "minihost/services/value_dict.h"

#include <cstring>

#include "minihost/host_iids.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {

constexpr int32_t kIntegerSize = 4;
constexpr int32_t kIdSize = 16;

// The size a value of type occupies, or -1 when size does not fit the type.
int32_t StoredSize(int32_t type, const void* value, int32_t size) {
  switch (type) {
    case kDictInteger: return size == kIntegerSize ? size : -1;
    case kDictId: return size == kIdSize ? size : -1;
    case kDictBytes: return size >= 0 ? size : -1;
    // The caller's size is ignored for a string, which must be terminated. The terminator is not
    // stored: "abc" takes 3 bytes whatever size says, and Get adds it again.
    case kDictString: return static_cast<int32_t>(std::strlen(static_cast<const char*>(value)));
    default: return -1;
  }
}

}  // namespace

QelResult QEL_CALL ValueDict::CountKeys(int32_t* countOut) {
  return Serve(HostOp::kDictCountKeys, [&]() -> QelResult {
    if (countOut == nullptr) return ErrBadParameter;
    *countOut = static_cast<int32_t>(values_.size());
    return kOk;
  });
}

QelResult QEL_CALL ValueDict::Remove(const char* key) {
  return Serve(HostOp::kDictRemove, [&]() -> QelResult {
    if (key == nullptr) return ErrBadParameter;
    return values_.erase(key) == 1 ? kOk : ErrNoSuchKey;
  });
}

QelResult QEL_CALL ValueDict::Get(int32_t type, void* buffer, int32_t size, const char* key) {
  return Serve(HostOp::kDictGet, [&]() -> QelResult {
    if (key == nullptr || buffer == nullptr) return ErrBadParameter;
    const Value* v = Find(key, type);
    if (v == nullptr) return ErrNoSuchKey;
    const int32_t stored = static_cast<int32_t>(v->bytes.size());
    switch (type) {
      case kDictInteger:
      case kDictId:
        if (size != stored) return ErrBadParameter;
        std::memcpy(buffer, v->bytes.data(), v->bytes.size());
        return kOk;
      case kDictBytes:
        // The buffer must hold the whole value; a shorter one would lose its end.
        if (size < stored) return ErrBadParameter;
        // An empty vector's data() may be null, which memcpy must not be given even for a count of
        // 0.
        if (stored > 0) std::memcpy(buffer, v->bytes.data(), v->bytes.size());
        return kOk;
      case kDictString: {
        // Cut to the buffer, always terminated.
        if (size <= 0) return ErrBadParameter;
        // One byte is kept for the terminator. With "hello" stored and a size of 4, n is 3 and the
        // caller gets "hel"; with a size of 1 only the terminator is written. Both answer kOk.
        const int32_t n = stored < size - 1 ? stored : size - 1;
        if (n > 0) std::memcpy(buffer, v->bytes.data(), static_cast<size_t>(n));
        static_cast<char*>(buffer)[n] = '\0';
        return kOk;
      }
      default: return ErrBadParameter;
    }
  });
}

QelResult QEL_CALL ValueDict::Put(int32_t type, const void* value, int32_t size, const char* key) {
  return Serve(HostOp::kDictPut, [&]() -> QelResult {
    // A null value is accepted only for bytes of size 0, which stores an empty value.
    if (key == nullptr || (value == nullptr && !(type == kDictBytes && size == 0))) return ErrBadParameter;
    // The size is settled before values_[key], which would insert the key, so a refused Put leaves
    // the dictionary as it was.
    const int32_t stored = StoredSize(type, value, size);
    if (stored < 0) return ErrBadParameter;
    const auto* bytes = static_cast<const uint8_t*>(value);
    // A key already present is overwritten, type included, so reading it by its former type then
    // gives ErrNoSuchKey.
    Value& v = values_[key];
    v.type = type;
    v.bytes.assign(bytes, bytes + stored);
    return kOk;
  });
}

void* ValueDict::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostValueDict) return nullptr;
  // The asker gets a reference. The void pointer holds a ValueDict*, so it must be cast back to
  // exactly that type.
  AddRef();
  return this;
}

const ValueDict::Value* ValueDict::Find(const std::string& key, int32_t type) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != type) return nullptr;
  return &it->second;
}

bool ValueDict::FindInteger(const std::string& key, int32_t* out) const {
  const Value* v = Find(key, kDictInteger);
  if (v == nullptr) return false;
  std::memcpy(out, v->bytes.data(), sizeof *out);
  return true;
}

bool ValueDict::FindId(const std::string& key, QelGuid* out) const {
  const Value* v = Find(key, kDictId);
  if (v == nullptr) return false;
  std::memcpy(out, v->bytes.data(), sizeof *out);
  return true;
}

std::vector<DictValue> ValueDict::Values() const {
  std::vector<DictValue> out;
  out.reserve(values_.size());
  // The map is sorted, so values come out in key order and not in the order they were put.
  for (const auto& [key, v] : values_) out.push_back(DictValue{key, v.type, v.bytes});
  return out;
}

ValueDict* ValueDict::FromInterface(IQelValueDict* dict) { return FindHostObject<ValueDict>(dict, IID_HostValueDict); }

std::vector<DictValue> ListDictValues(IQelValueDict* dict) {
  ValueDict* own = ValueDict::FromInterface(dict);
  // An empty list can mean an empty dictionary or one that this host did not make.
  return own != nullptr ? own->Values() : std::vector<DictValue>{};
}

}  // namespace minihost
