// libsoxr's functions, for a program that does not link the library: each one loads
// it on first use and calls the library's own. Only a run that converts the frame
// rate loads it, and with it the OpenMP run-time it brings; every other run starts
// without them. The resampler calls the library's API unchanged, through soxr.h.
//
// Where the library cannot be loaded, soxr_create fails with the loader's message as
// its error, and the others answer as for a resampler that was never made.
#include <soxr.h>

#include <string>

#include "minihost/convert/soxr_library.h"
#include "minihost/libraries/lazy_library.h"

namespace {

// The name of the library whose ABI soxr.h describes; the build may name another.
#ifndef MINIHOST_SOXR_SONAME
#define MINIHOST_SOXR_SONAME "libsoxr.so.0"
#endif

minihost::LazyLibrary& Soxr() {
  static auto* library = new minihost::LazyLibrary(MINIHOST_SOXR_SONAME);
  return *library;
}

soxr_error_t LoadFailure() {
  static const std::string message = "libsoxr cannot be loaded: " + Soxr().LoadError();
  return message.c_str();
}

soxr_t NoResampler(soxr_error_t* error) {
  if (error != nullptr) *error = LoadFailure();
  return nullptr;
}

}  // namespace

std::string minihost::SoxrLoadShortage() {
  if (!Soxr().ShortOfResources()) return {};
  return "libsoxr cannot be loaded: the machine ran short of memory or open files (" + Soxr().LoadError() + ")";
}

#define SOXR_FORWARD(ret, name, params, args, missing) MINIHOST_FORWARD(Soxr(), ret, name, params, args, missing)

SOXR_FORWARD(char const*, soxr_version, (void), (), nullptr)
SOXR_FORWARD(soxr_t, soxr_create,
             (double inRate, double outRate, unsigned channels, soxr_error_t* error, soxr_io_spec_t const* io,
              soxr_quality_spec_t const* quality, soxr_runtime_spec_t const* runtime),
             (inRate, outRate, channels, error, io, quality, runtime), NoResampler(error))
SOXR_FORWARD(soxr_error_t, soxr_process,
             (soxr_t resampler, soxr_in_t in, size_t inLength, size_t* inDone, soxr_out_t out, size_t outLength,
              size_t* outDone),
             (resampler, in, inLength, inDone, out, outLength, outDone), LoadFailure())
SOXR_FORWARD(soxr_error_t, soxr_set_input_fn,
             (soxr_t resampler, soxr_input_fn_t function, void* state, size_t maxLength),
             (resampler, function, state, maxLength), LoadFailure())
SOXR_FORWARD(size_t, soxr_output, (soxr_t resampler, soxr_out_t data, size_t length), (resampler, data, length), 0)
SOXR_FORWARD(soxr_error_t, soxr_error, (soxr_t resampler), (resampler), LoadFailure())
SOXR_FORWARD(size_t*, soxr_num_clips, (soxr_t resampler), (resampler), nullptr)
SOXR_FORWARD(double, soxr_delay, (soxr_t resampler), (resampler), 0)
SOXR_FORWARD(char const*, soxr_engine, (soxr_t resampler), (resampler), nullptr)
SOXR_FORWARD(soxr_error_t, soxr_clear, (soxr_t resampler), (resampler), LoadFailure())
SOXR_FORWARD(soxr_error_t, soxr_oneshot,
             (double inRate, double outRate, unsigned channels, soxr_in_t in, size_t inLength, size_t* inDone,
              soxr_out_t out, size_t outLength, size_t* outDone, soxr_io_spec_t const* io,
              soxr_quality_spec_t const* quality, soxr_runtime_spec_t const* runtime),
             (inRate, outRate, channels, in, inLength, inDone, out, outLength, outDone, io, quality, runtime),
             LoadFailure())
SOXR_FORWARD(soxr_error_t, soxr_set_io_ratio, (soxr_t resampler, double ratio, size_t slew), (resampler, ratio, slew),
             LoadFailure())
SOXR_FORWARD(soxr_error_t, soxr_set_error, (soxr_t resampler, soxr_error_t error), (resampler, error), LoadFailure())
SOXR_FORWARD(soxr_error_t, soxr_set_num_channels, (soxr_t resampler, unsigned channels), (resampler, channels),
             LoadFailure())
// The three spec makers are plain functions of their arguments; without the library
// the specs are empty, and soxr_create, which would read them, fails first.
SOXR_FORWARD(soxr_quality_spec_t, soxr_quality_spec, (unsigned long recipe, unsigned long flags), (recipe, flags),
             soxr_quality_spec_t{})
SOXR_FORWARD(soxr_runtime_spec_t, soxr_runtime_spec, (unsigned threads), (threads), soxr_runtime_spec_t{})
SOXR_FORWARD(soxr_io_spec_t, soxr_io_spec, (soxr_datatype_t in, soxr_datatype_t out), (in, out), soxr_io_spec_t{})

void soxr_delete(soxr_t resampler) {
  static const auto real = Soxr().Function<decltype(&::soxr_delete)>("soxr_delete");
  if (real != nullptr) real(resampler);
}
