#!/bin/sh
# package_test.sh CPACK CPACK_CONFIG SOURCE_DIR SAMPLES VERSION EPOCH WORK
# Makes the Debian package, as the package target does, into WORK/package, and
# checks it: its control fields; Depends naming the package of every library the
# program and its module load (linked, or loaded on first need, as the loader reports
# them); exactly the files an install puts under /usr, owned by root, with the
# package's time; and, unpacked with dpkg-deb -x into a folder of its own, a program
# that runs from there: info, import, and an export that loads libsndfile and libsoxr.
set -eu
cpack=$1 config=$2 source=$3 samples=$4 version=$5 epoch=$6 work=$7
fail() { echo "package test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/run"
SOURCE_DATE_EPOCH=$epoch "$cpack" --config "$config" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/package/minihost_${version}_${arch}.deb
[ -f "$deb" ] || fail "no minihost_${version}_${arch}.deb made: $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = minihost ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
depends=$(field Depends)

# The file list.
dpkg-deb -c "$deb" >"$work/listing.txt" || fail "dpkg-deb -c failed"
awk '{ print $6 }' "$work/listing.txt" >"$work/files.txt"
expected="./usr/
./usr/bin/
./usr/bin/minihost
./usr/lib/
./usr/lib/minihost/
./usr/lib/minihost/au_plugin.so
./usr/share/
./usr/share/bash-completion/
./usr/share/bash-completion/completions/
./usr/share/bash-completion/completions/minihost
./usr/share/doc/
./usr/share/doc/minihost/
./usr/share/doc/minihost/README.md
./usr/share/doc/minihost/changelog.gz
./usr/share/doc/minihost/copyright
./usr/share/doc/minihost/licenses/
./usr/share/doc/minihost/licenses/gcc-runtime.txt
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/minihost
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/minihost.1.gz"
for file in LICENSE CHANGELOG.md; do
  [ ! -f "$source/$file" ] || expected="$expected
./usr/share/doc/minihost/$file"
done
printf '%s\n' "$expected" | sort >"$work/expected.txt"
sort "$work/files.txt" | diff "$work/expected.txt" - >"$work/files.diff" ||
  fail "the package's files differ from those expected (< expected, > in the package):
$(cat "$work/files.diff")"
awk '$2 != "root/root" { print }' "$work/listing.txt" | grep . && fail "files not owned by root/root"
when=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
awk -v when="$when" '$4 " " $5 != when { print }' "$work/listing.txt" | grep . && fail "files not of the time $when"

# Unpacked, the program runs from there.
root=$work/unpacked
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
program=$root/usr/bin/minihost
cd "$work/run"
"$program" info "$samples/tone_ulaw_8k.au" >info.txt || fail "info failed"
grep -q "^encoding: 1 " info.txt || fail "info printed: $(cat info.txt)"
"$program" --quiet import "$samples/tone_ulaw_8k.au" tone.wav || fail "import failed"
[ "$(head -c 4 tone.wav)" = RIFF ] || fail "import wrote no WAV file"
# A WAV source and a rate change: libsndfile and libsoxr, loaded on first need. The
# loader names every library it loads, which file asked for it and where it found it.
LD_DEBUG=files,libs LD_DEBUG_OUTPUT=$work/run/loads "$program" --quiet export "$samples/sweep_stereo_44k.wav" sweep.au \
  --rate 16000 || fail "export failed"
[ "$(head -c 4 sweep.au)" = .snd ] || fail "export wrote no AU file"

# Every library the program or the module loads itself, linked or on first need, is
# in a package that Depends names.
loaded=$(sed -n 's/.*file=\([^ ]*\) \[[0-9]*\];  *\(needed\|dynamically loaded\) by \([^ ]*\).*/\1 \3/p' "$work/run/loads".* |
  awk -v program="$program" '($2 == program || $2 ~ /\/lib\/minihost\/au_plugin\.so$/) && $1 !~ /\// { print $1 }' |
  sort -u)
[ -n "$loaded" ] || fail "the loader reported no library loaded by the program"
for library in $loaded; do
  path=$(sed -n 's/.*calling init: \(.*\/'"$library"'\)$/\1/p' "$work/run/loads".* | head -n 1)
  [ -n "$path" ] || fail "$library: the loader did not say where it found it"
  package=''
  for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
    package=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | sed 's/[:,].*//') && [ -n "$package" ] && break
  done
  [ -n "$package" ] || fail "$library ($path): no package holds it"
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
    fail "$library is loaded, but its package $package is not in Depends: $depends"
done
for library in libsndfile libsoxr; do
  printf '%s\n' "$loaded" | grep -q "^$library\\.so" || fail "$library was not loaded by the export: $loaded"
done
echo "package test: passed ($depends)"
