#!/bin/sh
# wine-run.sh PREFIX WINE [PROGRAM ARGS...]
# Runs a Windows program under Wine in the build's own prefix, creating the prefix on
# first use (once, under a lock, however many tests start at the same time). Without
# a program it only makes sure the prefix exists. The program's exit status is ours.
prefix=$1
wine=$2
shift 2

WINEPREFIX=$prefix
WINEARCH=win32
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="  # no downloads of .NET or browser engines
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES

if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || exit 1
      wineserver -w  # the registry is on disk once the server has gone
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock" || { echo "wine-run.sh: could not create the Wine prefix $prefix" >&2; exit 1; }
fi

[ $# -eq 0 ] && exit 0
exec "$wine" "$@"
