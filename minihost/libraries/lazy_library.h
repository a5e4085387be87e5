// LazyLibrary: a system library the program does not link, loaded when the first of
// its functions is asked for, so that runs which never need it never pay for loading
// it (and the libraries it brings along). The shims that stand in for a library's
// functions (minihost/sndfile/sndfile_library.cpp, minihost/convert/soxr_library.cpp)
// make one each on their first call, as a function-local static that is never
// destroyed: the library stays loaded until the process ends, for whatever still
// holds its objects at exit.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "minihost/libraries/dynamic_library.h"

namespace minihost {

class LazyLibrary {
 public:
  // Loads the library of that name, what the loader searches for ("libsndfile.so.1").
  explicit LazyLibrary(const char* name) { library_.OpenInstalled(name, &error_); }

  // The function of that name as type F; nullptr when the library or the function is
  // missing.
  template <class F>
  F Function(const char* symbol) const {
    return reinterpret_cast<F>(library_.Symbol(symbol));
  }

  // Why the library could not be loaded; empty when it was.
  const std::string& LoadError() const { return error_; }

  // Whether the loader failed for want of what the machine had to give, not for a
  // missing or damaged library: memory or address space ("failed to map segment",
  // "Cannot allocate memory") or open files. The loader says so in its message alone.
  bool ShortOfResources() const {
    if (error_.empty()) return false;
    // Copied at once: strerror may answer each call in one buffer.
    const std::string shortages[] = {"failed to map segment", std::strerror(ENOMEM), std::strerror(EMFILE),
                                     std::strerror(ENFILE)};
    for (const std::string& words : shortages)
      if (error_.find(words) != std::string::npos) return true;
    return false;
  }

 private:
  DynamicLibrary library_;
  std::string error_;
};

}  // namespace minihost

// Defines the library function `name`, taking params, to call the loaded library's own
// with args; where library (a LazyLibrary) cannot give it, the definition returns
// missing instead. The function's declaration comes from the library's header.
#define MINIHOST_FORWARD(library, ret, name, params, args, missing)        \
  ret name params {                                                        \
    static const auto real = (library).Function<decltype(&::name)>(#name); \
    return real != nullptr ? real args : (missing);                        \
  }
