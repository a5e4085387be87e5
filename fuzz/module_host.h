// The host the harnesses that run the real module share: made, and the module at
// SetModulePath loaded into it, on first use; it lives for the whole program, so that
// each input costs a run, not a load.
#pragma once

#include "minihost/minihost.h"

minihost::Host& ModuleHost();
