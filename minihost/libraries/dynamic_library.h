// DynamicLibrary: a dynamic library opened by path, and its symbols by name. The one
// place that speaks to the platform's loader (dlopen or LoadLibrary).
#pragma once

#include <string>

namespace minihost {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // False, with the loader's own message in *error, when the library cannot be loaded.
  bool Open(const std::string& path, std::string* error);
  // The same for a library of the system, by the name the loader searches for.
  bool OpenInstalled(const std::string& name, std::string* error);
  void* Symbol(const char* name) const;
  // Leaves the library loaded for good: its code may still be running in objects.
  void Keep() { handle_ = nullptr; }
  void Close();
  bool isOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// The path of the running program, for the files that provide the host's classes.
std::string ProgramPath();

}  // namespace minihost
