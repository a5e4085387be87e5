// HostObject<Impl, Ifaces...>: the part every host object shares, its reference count,
// its QueryInterface over the interfaces it implements (and their bases), and the
// check point that each of its operations passes first.
//
// An implementing class: `class FileByteStream final : public HostObject<FileByteStream,
// IQelByteStream>`, constructed with `new` and a HostContext, handed out with its first
// reference; the last Release deletes it. Each operation the module may call runs its
// body in `return Serve(HostOp::kStreamRead, [&]() -> QelResult { ... });`, which
// passes the operation's check point first.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host_ops.h"
#include "minihost/service_entry.h"

namespace minihost {

class HostContext;

// The one check point of every host operation: counts the call and answers 0, or the
// failure a fault plan injects there.
QelResult PassCheckPoint(HostContext& context, HostOp op);
void NoteObjectBorn(HostContext& context, bool permanent);
void NoteObjectGone(HostContext& context, bool permanent);

// The interface an interface is based on, for answering QueryInterface on bases.
template <class I>
struct QelBaseOf {
  using type = IQelUnknown;
};
template <>
struct QelBaseOf<IQelUnknown> {
  using type = void;
};
template <>
struct QelBaseOf<IQelSoundCompress> {
  using type = IQelSoundFilter;
};
template <>
struct QelBaseOf<IQelSoundDecompress> {
  using type = IQelSoundFilter;
};
template <>
struct QelBaseOf<IQelReceptorSound> {
  using type = IQelReceptor;
};
template <>
struct QelBaseOf<IQelReceptorSoundStream> {
  using type = IQelReceptorSound;
};
template <>
struct QelBaseOf<IQelReceptorSoundBuffer> {
  using type = IQelReceptorSound;
};
template <>
struct QelBaseOf<IQelReceptorMediaInfo> {
  using type = IQelReceptor;
};

// True when I, or one of its bases short of IQelUnknown, has the interface id iid.
template <class I>
bool InterfaceAnswers(const InterfaceId& iid) {
  if constexpr (std::is_same_v<I, IQelUnknown> || std::is_same_v<I, void>) {
    return false;
  } else {
    return iid == QelIid<I>::value || InterfaceAnswers<typename QelBaseOf<I>::type>(iid);
  }
}

template <class Impl, class First, class... Rest>
class HostObject : public First, public Rest... {
 public:
  QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) override {
    *out = nullptr;  // and so it stays where the check point fails
    return Serve(HostOp::kQueryInterface, [&]() -> QelResult {
      void* found = nullptr;
      if (*iid == IID_IQelUnknown || InterfaceAnswers<First>(*iid)) {
        found = static_cast<First*>(this);
      } else {
        ((found == nullptr && InterfaceAnswers<Rest>(*iid) ? (found = static_cast<Rest*>(this)) : nullptr), ...);
      }
      if (found != nullptr) {
        AddRef();
      } else {
        found = static_cast<Impl*>(this)->QueryExtra(*iid);
      }
      *out = found;
      return found != nullptr ? kOk : ErrNoInterface;
    });
  }

  int32_t QEL_CALL AddRef() override { return ++refCount_; }

  int32_t QEL_CALL Release() override {
    const int32_t n = --refCount_;
    if (n == 0) delete static_cast<Impl*>(this);
    return n;
  }

  // Interfaces answered beyond the listed ones; a class shadows this to add some,
  // handing out what it answers with a reference of its own.
  void* QueryExtra(const InterfaceId&) { return nullptr; }

  HostContext& context() const { return *context_; }
  int32_t refCount() const { return refCount_; }

 protected:
  // Permanent objects are the host's own services, alive as long as the host; they are
  // left out of the live-object count that tests check for leaks.
  explicit HostObject(HostContext& context, bool permanent = false) : context_(&context), permanent_(permanent) {
    NoteObjectBorn(context, permanent);
  }
  ~HostObject() { NoteObjectGone(*context_, permanent_); }
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  QelResult Check(HostOp op) const { return PassCheckPoint(*context_, op); }

  // An operation the module may call: the check point of op, then body, in
  // ServiceEntry, so that no operation can leave out either.
  template <class Body>
  QelResult Serve(HostOp op, Body&& body) const noexcept {
    return ServiceEntry([&]() -> QelResult {
      if (QelResult r = Check(op)) return r;
      return body();
    });
  }
  // The same for a slot answering a value, which answers onFailure where the check
  // point fails (give T: Serve<void*>(op, nullptr, body)).
  template <class T, class Body>
  T Serve(HostOp op, T onFailure, Body&& body) const noexcept {
    return ServiceEntry<T>(onFailure, [&]() -> T {
      if (Check(op) != kOk) return onFailure;
      return body();
    });
  }

 private:
  HostContext* context_;
  int32_t refCount_ = 1;
  bool permanent_;
};

}  // namespace minihost
