#include "frame/new_handler.h"

#include <new>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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
#endif

NewHandlerAnswer CallProcessNewHandler(size_t size) {
#if defined(_WIN32)
  CrtNewHandler handler = QueryCrtNewHandler();
  if (handler == nullptr) return NewHandlerAnswer::kNoHandler;
  // A handler that stays installed and keeps answering 0 would otherwise have the
  // caller retry for ever against an allocator that keeps refusing.
  return handler(size) != 0 ? NewHandlerAnswer::kRetry : NewHandlerAnswer::kDeclined;
#else
  std::new_handler handler = std::get_new_handler();
  if (handler == nullptr) return NewHandlerAnswer::kNoHandler;
  (void)size;  // the standard handler takes no argument
  handler();
  return NewHandlerAnswer::kRetry;
#endif
}
