#include "frame/new_handler.h"

#include <new>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32)
namespace {

// The C run-time's handler receives the size that could not be allocated.
using CrtNewHandler = int(__cdecl*)(size_t);
using CrtQueryNewHandler = CrtNewHandler(__cdecl*)();

// The C run-time's handler is the process's; with a statically linked C++ library,
// std::get_new_handler here would be this module's own copy, not the host's.
// msvcrt.dll exports _query_new_handler only under its C++ name, which the
// compiler's import library does not list, so it is looked up by that name.
CrtNewHandler QueryCrtNewHandler() {
  HMODULE crt = GetModuleHandleA("msvcrt.dll");
  if (crt == nullptr) return nullptr;
  FARPROC entry = GetProcAddress(crt, "?_query_new_handler@@YAP6AHI@ZXZ");
  if (entry == nullptr) return nullptr;
  auto query = reinterpret_cast<CrtQueryNewHandler>(reinterpret_cast<void (*)()>(entry));
  return query();
}

}  // namespace
#else
namespace {

using GetNewHandler = std::new_handler (*)();

// The module carries its own copy of the C++ run-time, as the DLL does (sanitizer
// builds aside), so std::get_new_handler here would answer for that copy, which no
// one sets. The process's handler is kept by the run-time the process itself uses:
// the program's own (exported by name) or the shared C++ library it loaded, which is
// what the process's global scope finds under the function's name. The module's copy
// is not in that scope: its export list names the five entry points only.
std::new_handler QueryProcessNewHandler() {
  void* entry = dlsym(RTLD_DEFAULT, "_ZSt15get_new_handlerv");
  if (entry == nullptr) return nullptr;  // a process without the C++ run-time has no handler
  return reinterpret_cast<GetNewHandler>(entry)();
}

}  // namespace
#endif

NewHandlerAnswer CallProcessNewHandler(size_t size) {
#if defined(_WIN32)
  CrtNewHandler handler = QueryCrtNewHandler();
  if (handler == nullptr) return NewHandlerAnswer::kNoHandler;
  // A handler that stays installed and keeps answering 0 would otherwise have the
  // caller retry for ever against an allocator that keeps refusing.
  return handler(size) != 0 ? NewHandlerAnswer::kRetry : NewHandlerAnswer::kDeclined;
#else
  std::new_handler handler = QueryProcessNewHandler();
  if (handler == nullptr) return NewHandlerAnswer::kNoHandler;
  (void)size;  // the standard handler takes no argument
  handler();
  return NewHandlerAnswer::kRetry;
#endif
}
