// Installs a counting handler as the process-wide new-handler that the plug-in
// consults when an allocation is refused: on Windows the C run-time's (msvcrt.dll),
// whose handler receives the size, elsewhere the standard library's, which does not.
// The previous handler is back in place when the holder goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(_WIN32)
// Lean: the full header declares COM names (IID_IClassFactory, DllCanUnloadNow ...)
// that the host headers declare their own way.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

class ScopedProcessNewHandler {
 public:
  // Whether the handler learns the size that could not be allocated.
#if defined(_WIN32)
  static constexpr bool kReceivesSize = true;
#else
  static constexpr bool kReceivesSize = false;
#endif

  // Whether the handler answers with a value (the C run-time's int) that can decline.
  static constexpr bool kCanDecline = kReceivesSize;

  // uninstallAfter > 0: after that many calls the handler takes itself out, so that
  // a retry loop sees no handler any more. answer: what the handler returns where it
  // returns a value; 0 declines.
  explicit ScopedProcessNewHandler(int32_t uninstallAfter = 0, int answer = 1) {
    state().calls = 0;
    state().sizes.clear();
    state().uninstallAfter = uninstallAfter;
    state().answer = answer;
    previous_ = Set(&Handler);
  }
  ~ScopedProcessNewHandler() { Set(previous_); }
  ScopedProcessNewHandler(const ScopedProcessNewHandler&) = delete;
  ScopedProcessNewHandler& operator=(const ScopedProcessNewHandler&) = delete;

  int32_t calls() const { return state().calls; }
  const std::vector<size_t>& sizes() const { return state().sizes; }  // empty where not received

 private:
#if defined(_WIN32)
  using Fn = int(__cdecl*)(size_t);
  // msvcrt.dll exports _set_new_handler only under its C++ name, which the compiler's
  // import library does not list.
  static Fn Set(Fn handler) {
    using Setter = Fn(__cdecl*)(Fn);
    FARPROC entry = GetProcAddress(GetModuleHandleA("msvcrt.dll"), "?_set_new_handler@@YAP6AHI@ZP6AHI@Z@Z");
    if (entry == nullptr) std::abort();
    return reinterpret_cast<Setter>(reinterpret_cast<void (*)()>(entry))(handler);
  }
  static int __cdecl Handler(size_t size) {
    state().sizes.push_back(size);
    Count();
    return state().answer;
  }
#else
  using Fn = std::new_handler;
  static Fn Set(Fn handler) { return std::set_new_handler(handler); }
  static void Handler() { Count(); }
#endif

  struct State {
    int32_t calls = 0;
    int32_t uninstallAfter = 0;
    int answer = 1;
    std::vector<size_t> sizes;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void Count() {
    ++state().calls;
    if (state().uninstallAfter > 0 && state().calls >= state().uninstallAfter) Set(nullptr);
  }

  Fn previous_;
};
