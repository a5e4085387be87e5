/*
 * Wraps the platform's loader in two parallel halves, one for Windows and one for dlopen systems,
 * with the same behaviour towards callers. Open checks the file's extents and then goes through
 * OpenInstalled, which drops any library already held before it loads the new one. A null handle
 * means nothing is held, and Symbol and Close both accept that state.
 */
#include "minihost/libraries/dynamic_library.h"

#include "minihost/libraries/image_extents.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace minihost {

DynamicLibrary::~DynamicLibrary() { Close(); }

#if defined(_WIN32)

bool DynamicLibrary::Open(const std::string& path, std::string* error) {
  // Must come before the loader maps the file. A refusal here returns ahead of OpenInstalled, so a
  // library already open stays open.
  if (!CheckImageExtents(path, error)) return false;
  return OpenInstalled(path, error);
}

bool DynamicLibrary::OpenInstalled(const std::string& name, std::string* error) {
  Close();
  HMODULE module = LoadLibraryA(name.c_str());
  if (module == nullptr) {
    *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<void*>(module);
  return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path too long for the buffer is cut and reported as MAX_PATH characters, so that count is
  // treated as a failure like 0, and the answer is empty.
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

#else

bool DynamicLibrary::Open(const std::string& path, std::string* error) {
  if (!CheckImageExtents(path, error)) return false;
  // A path without a slash would be searched for; the host loads the file it was given.
  return OpenInstalled(path.find('/') == std::string::npos ? "./" + path : path, error);
}

bool DynamicLibrary::OpenInstalled(const std::string& name, std::string* error) {
  Close();
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call.
  // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message once read, so it is called a single time and the pointer kept.
    const char* message = dlerror();
    *error = message != nullptr ? message : "dlopen failed";
    return false;
  }
  return true;
}

void* DynamicLibrary::Symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

void DynamicLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

std::string ProgramPath() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

#endif

}  // namespace minihost
