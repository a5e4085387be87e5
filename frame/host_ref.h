// HostRef<T>: holds one reference to a host object and releases it when it goes out
// of scope, so every early return gives back what an operation obtained.
#pragma once

#include <utility>

template <class T>
class HostRef {
 public:
  HostRef() = default;
  explicit HostRef(T* adopted) : p_(adopted) {}  // takes over a reference already owned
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
