// HostRef<T>: holds one reference to a host object and releases it when it goes out
// of scope, so every early return gives back what an operation obtained. An object
// handed in by a caller and kept past the call is held through Share, which takes the
// reference itself: assigning Share(p) to a field takes the new reference before the
// old one goes, so handing in the object already held cannot destroy it on the way.
#pragma once

#include <utility>

template <class T>
class HostRef {
 public:
  HostRef() = default;
  explicit HostRef(T* adopted) : p_(adopted) {}  // takes over a reference already owned

  // A reference of its own to p, which stays the caller's; null gives an empty HostRef.
  static HostRef Share(T* p) {
    if (p != nullptr) p->AddRef();
    return HostRef(p);
  }
  HostRef(const HostRef&) = delete;
  HostRef& operator=(const HostRef&) = delete;
  HostRef(HostRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  HostRef& operator=(HostRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~HostRef() { Reset(); }

  // The address an out-parameter writes a new reference to; whatever was held is released first.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

 private:
  T* p_ = nullptr;
};
