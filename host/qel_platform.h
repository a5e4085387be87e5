// The one place that decides how the plug-in and its host call each other.
#pragma once

// Every interface slot, hook and export uses the host's calling convention:
// __stdcall on 32-bit Windows, the platform default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define QEL_CALL __stdcall
#else
#define QEL_CALL
#endif

// Marks the module's five entry points; everything else in the module stays hidden.
#if defined(_WIN32)
#define QEL_EXPORT extern "C"
#else
#define QEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// True where pointers are 32 bits wide and the shared layouts hold byte for byte.
#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
#define QEL_LAYOUT_32 1
#else
#define QEL_LAYOUT_32 0
#endif
