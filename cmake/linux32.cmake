# 32-bit Linux (x86) with the host's multilib compilers: -m32 everywhere, and the
# i386 library directories first, so that find_library and pkg-config see the
# 32-bit builds of libraries such as libsndfile.
set(CMAKE_SYSTEM_PROCESSOR i686)
# Floating point in SSE2 registers, not on the x87 unit: an x87 result depends on the
# precision control of whatever thread calls in, an SSE2 result does not, so the
# module's double arithmetic gives the same numbers in every host and on every target.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
