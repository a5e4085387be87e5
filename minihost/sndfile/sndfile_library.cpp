// libsndfile's functions, for a program that does not link the library: each one
// loads it on first use and calls the library's own. Only runs that read a file
// through libsndfile (a non-AU input, `minihost version`) load it, and with it its
// codec libraries (FLAC, Vorbis, Opus, MPEG); an AU import starts without them. The
// code that uses libsndfile calls its API unchanged, through sndfile.h.
//
// Where the library cannot be loaded, the open functions fail as libsndfile's do,
// with the loader's message in sf_strerror(NULL); the others cannot have been given a
// file and answer as for a bad one.
#include <sndfile.h>

#include <string>
#include <type_traits>

#include "minihost/libraries/lazy_library.h"
#include "minihost/sndfile/sndfile_library.h"

namespace {

// The name of the library whose ABI sndfile.h describes; the build may name another.
#ifndef MINIHOST_SNDFILE_SONAME
#define MINIHOST_SNDFILE_SONAME "libsndfile.so.1"
#endif

minihost::LazyLibrary& Sndfile() {
  static auto* library = new minihost::LazyLibrary(MINIHOST_SNDFILE_SONAME);
  return *library;
}

const char* LoadFailure() {
  static const std::string message = "libsndfile cannot be loaded: " + Sndfile().LoadError();
  return message.c_str();
}

}  // namespace

bool minihost::SndfileShortOfResources(std::string* message) {
  if (!Sndfile().ShortOfResources()) return false;
  *message =
      "libsndfile cannot be loaded: the machine ran short of memory or open files (" + Sndfile().LoadError() + ")";
  return true;
}

#define SNDFILE_FORWARD(ret, name, params, args, missing) MINIHOST_FORWARD(Sndfile(), ret, name, params, args, missing)

SNDFILE_FORWARD(SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info), (path, mode, info), nullptr)
SNDFILE_FORWARD(SNDFILE*, sf_open_fd, (int fd, int mode, SF_INFO* info, int closeDesc), (fd, mode, info, closeDesc),
                nullptr)
SNDFILE_FORWARD(SNDFILE*, sf_open_virtual, (SF_VIRTUAL_IO * io, int mode, SF_INFO* info, void* user),
                (io, mode, info, user), nullptr)
SNDFILE_FORWARD(int, sf_error, (SNDFILE * file), (file), SF_ERR_SYSTEM)
SNDFILE_FORWARD(const char*, sf_strerror, (SNDFILE * file), (file), LoadFailure())
SNDFILE_FORWARD(const char*, sf_error_number, (int number), (number), LoadFailure())
SNDFILE_FORWARD(int, sf_perror, (SNDFILE * file), (file), SF_ERR_SYSTEM)
SNDFILE_FORWARD(int, sf_error_str, (SNDFILE * file, char* text, size_t length), (file, text, length), SF_ERR_SYSTEM)
SNDFILE_FORWARD(int, sf_command, (SNDFILE * file, int command, void* data, int size), (file, command, data, size), 0)
SNDFILE_FORWARD(int, sf_format_check, (const SF_INFO* info), (info), 0)
SNDFILE_FORWARD(sf_count_t, sf_seek, (SNDFILE * file, sf_count_t frames, int whence), (file, frames, whence), -1)
SNDFILE_FORWARD(int, sf_set_string, (SNDFILE * file, int type, const char* text), (file, type, text), SF_ERR_SYSTEM)
SNDFILE_FORWARD(const char*, sf_get_string, (SNDFILE * file, int type), (file, type), nullptr)
SNDFILE_FORWARD(const char*, sf_version_string, (void), (), nullptr)
SNDFILE_FORWARD(int, sf_current_byterate, (SNDFILE * file), (file), -1)
SNDFILE_FORWARD(sf_count_t, sf_read_raw, (SNDFILE * file, void* data, sf_count_t bytes), (file, data, bytes), 0)
SNDFILE_FORWARD(sf_count_t, sf_write_raw, (SNDFILE * file, const void* data, sf_count_t bytes), (file, data, bytes), 0)

// The sample pointers are spelt as std::add_pointer_t, since a macro's type argument
// cannot stand in parentheses where a declaration takes it.
#define SNDFILE_FORWARD_SAMPLES(type, suffix)                                                                        \
  SNDFILE_FORWARD(sf_count_t, sf_readf_##suffix, (SNDFILE * file, std::add_pointer_t<type> data, sf_count_t frames), \
                  (file, data, frames), 0)                                                                           \
  SNDFILE_FORWARD(sf_count_t, sf_writef_##suffix,                                                                    \
                  (SNDFILE * file, std::add_pointer_t<const type> data, sf_count_t frames), (file, data, frames), 0) \
  SNDFILE_FORWARD(sf_count_t, sf_read_##suffix, (SNDFILE * file, std::add_pointer_t<type> data, sf_count_t items),   \
                  (file, data, items), 0)                                                                            \
  SNDFILE_FORWARD(sf_count_t, sf_write_##suffix,                                                                     \
                  (SNDFILE * file, std::add_pointer_t<const type> data, sf_count_t items), (file, data, items), 0)

SNDFILE_FORWARD_SAMPLES(short, short)
SNDFILE_FORWARD_SAMPLES(int, int)
SNDFILE_FORWARD_SAMPLES(float, float)
SNDFILE_FORWARD_SAMPLES(double, double)

SNDFILE_FORWARD(int, sf_close, (SNDFILE * file), (file), SF_ERR_SYSTEM)

void sf_write_sync(SNDFILE* file) {
  static const auto real = Sndfile().Function<decltype(&::sf_write_sync)>("sf_write_sync");
  if (real != nullptr) real(file);
}
