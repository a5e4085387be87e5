// The run-time library's process-wide allocation-failure handler (new-handler).
#pragma once

#include <cstddef>

// Calls the installed new-handler once, leaving it installed, and disregards what it
// returns. False when no handler is installed.
bool CallProcessNewHandler(size_t size);
