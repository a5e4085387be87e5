#!/bin/sh
# The libraries behind non-AU input and rate conversion are loaded only by runs that
# need them: an AU import loads neither libsndfile nor libsoxr, a resampled export
# of a WAV file loads both (and works). The loader reports what it loads under
# LD_DEBUG=libs. With "static-cxx", the program and the module carry their C++
# run-time: an AU import loads no shared one, and the program exports the function
# by which the module finds the process's new-handler.
#   lazy_libraries_test.sh MINIHOST SAMPLES_DIR [static-cxx]
set -eu
minihost=$1
samples=$2
runtime=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loaded() {  # the loader's "calling init" lines of one run
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$minihost" --quiet "$@"
  cat "$work"/ld.* | grep 'calling init' || true
  rm -f "$work"/ld.*
}

fail=0
import=$(loaded import "$samples/tone_ulaw_8k.au" "$work/tone.raw")
for lib in libsndfile libsoxr; do
  if echo "$import" | grep -q "$lib"; then echo "an AU import loaded $lib"; fail=1; fi
done
if [ "$runtime" = static-cxx ]; then
  for lib in libstdc++ libgcc_s; do
    if echo "$import" | grep -q "$lib"; then echo "an AU import loaded $lib"; fail=1; fi
  done
  if ! nm -D --defined-only "$minihost" | grep -q ' _ZSt15get_new_handlerv$'; then
    echo "the program does not export std::get_new_handler"; fail=1
  fi
fi
export=$(loaded export "$samples/sweep_stereo_44k.wav" "$work/sweep.au")
for lib in libsndfile libsoxr; do
  if ! echo "$export" | grep -q "$lib"; then echo "a resampled WAV export did not load $lib"; fail=1; fi
done
[ -s "$work/tone.raw" ] && [ -s "$work/sweep.au" ] || { echo "a run made no output"; fail=1; }
exit $fail
