#include "frame/new_handler.h"

#include <new>

#if defined(_WIN32)
#include <new.h>
#endif

bool CallProcessNewHandler(size_t size) {
#if defined(_WIN32)
  // The C run-time's handler is the process's; with a statically linked C++ library,
  // std::get_new_handler here would be this module's own copy, not the host's.
  _PNH handler = _query_new_handler();
  if (handler == nullptr) return false;
  handler(size);
#else
  std::new_handler handler = std::get_new_handler();
  if (handler == nullptr) return false;
  (void)size;  // the standard handler takes no argument
  handler();
#endif
  return true;
}
