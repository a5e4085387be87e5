# 32-bit Windows, cross-built with mingw-w64 (i686). The posix thread model gives
# the C++ library its std::mutex, which GoogleTest needs. Programs link their C and
# C++ run-time (and the thread library) statically, so they run under Wine with
# nothing but system DLLs beside them; CTest runs them through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QEL_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QEL_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating point in SSE2 registers, not on the x87 unit: an x87 result depends on the
# precision control the host's thread has set (many leave 24 or 64 bits), an SSE2
# result does not. Every x86 processor since 2003 has SSE2, and Windows has required
# it since version 8. The compiler realigns the stack where vector code needs it
# (-mstackrealign is this target's default), as callers keep only 4-byte alignment.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The top-level project wraps this in the environment of its own Wine prefix.
find_program(QEL_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEL_WINE})
