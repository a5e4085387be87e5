// The run-time library's process-wide allocation-failure handler (new-handler).
#pragma once

#include <cstddef>

// What calling the process's new-handler once came to.
enum class NewHandlerAnswer {
  kNoHandler,  // none is installed
  kDeclined,   // the handler says it could free nothing (Windows: it returned 0)
  kRetry,      // the handler ran; the allocation may be tried again
};

// Calls the installed new-handler once, leaving it installed. The C run-time's handler
// on Windows returns an int, 0 when it could free nothing; the standard library's
// returns nothing, so there every handler that returns asks for another try.
NewHandlerAnswer CallProcessNewHandler(size_t size);
