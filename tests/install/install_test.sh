#!/bin/sh
# install_test.sh CMAKE BUILD_DIR SOURCE_DIR SAMPLES WORK [CHECK_PATHS]
# Installs the build into a prefix under WORK, moves the prefix elsewhere, and runs
# the installed program from a folder of its own: info, import and export of
# samples give the bytes the build's program gives. The module is found where the
# install put it, --module still wins, and no installed file names the build or
# source folder.
set -eu
cmake=$1 build=$2 source=$3 samples=$4 work=$5 check_paths=${6:-1}
fail() { echo "install test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/run" "$work/reference"
"$cmake" --install "$build" --prefix "$work/installed" >"$work/install.log" || fail "cmake --install failed"
# Under any prefix: the tree works where it is moved after the install.
mv "$work/installed" "$work/moved"
prefix=$work/moved
program=$prefix/bin/minihost

expected="bin/minihost
lib/minihost/au_plugin.so
share/bash-completion/completions/minihost
share/doc/minihost/README.md
share/man/man1/minihost.1.gz"
for file in $expected; do
  [ -f "$prefix/$file" ] || fail "$file not installed; installed: $(cd "$prefix" && find . -type f | sort)"
done
[ -x "$program" ] || fail "bin/minihost is not executable"
for file in LICENSE CHANGELOG.md; do
  if [ -f "$source/$file" ]; then
    cmp -s "$source/$file" "$prefix/share/doc/minihost/$file" || fail "share/doc/minihost/$file is not $file"
  fi
done
[ ! -e "$prefix/bin/au_plugin.so" ] || fail "the module is installed in bin/"

# No installed file names the build or the source folder (not asked of sanitizer
# builds, whose instrumentation names source files by their full paths).
if [ "$check_paths" = 1 ]; then
  for folder in "$build" "$source" "$(cd "$build" && pwd -P)" "$(cd "$source" && pwd -P)"; do
    named=$(grep -rlF -- "$folder" "$prefix" || true)
    [ -z "$named" ] || fail "installed files name $folder: $named"
  done
fi

# The same runs by the build's program, for the bytes the installed one must give.
reference() { "$build/bin/minihost" --quiet "$@"; }
installed() { (cd "$work/run" && "$program" --quiet "$@"); }

reference info "$samples/tone_ulaw_8k.au" >"$work/reference/info.txt"
installed info "$samples/tone_ulaw_8k.au" >"$work/run/info.txt" || fail "installed info failed"
cmp -s "$work/reference/info.txt" "$work/run/info.txt" || fail "installed info prints otherwise than the build's"
grep -q "^encoding: 1 " "$work/run/info.txt" || fail "installed info: $(cat "$work/run/info.txt")"

reference import "$samples/tone_ulaw_8k.au" "$work/reference/tone.wav"
installed import "$samples/tone_ulaw_8k.au" tone.wav || fail "installed import failed"
cmp -s "$work/reference/tone.wav" "$work/run/tone.wav" || fail "the installed import wrote other bytes"

reference export "$samples/tone_alaw_8k.au" "$work/reference/tone.au" --bits 16
installed export "$samples/tone_alaw_8k.au" tone.au --bits 16 || fail "installed export failed"
cmp -s "$work/reference/tone.au" "$work/run/tone.au" || fail "the installed export wrote other bytes"

# --module wins over the installed module.
if installed --module "$work/none.so" classes >/dev/null 2>"$work/run/err.txt"; then
  fail "--module naming no file did not fail"
fi
grep -qF "$work/none.so" "$work/run/err.txt" || fail "--module: $(cat "$work/run/err.txt")"

# The module is the one in lib/minihost/: without it the run fails, naming the file
# looked for beside the program, and --module reaches the build's.
mv "$prefix/lib/minihost/au_plugin.so" "$work/au_plugin.so"
if installed classes >/dev/null 2>"$work/run/err.txt"; then
  fail "the installed program ran without its module"
fi
grep -qF "$prefix/bin/au_plugin.so" "$work/run/err.txt" || fail "no module: $(cat "$work/run/err.txt")"
installed --module "$work/au_plugin.so" classes | grep -q "^AU AuClassId " || fail "--module did not load the module"
echo "install test: passed"
