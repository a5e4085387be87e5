#!/bin/sh
# clean_clone_test.sh SOURCE SCRATCH: the repository at SOURCE cloned into SCRATCH,
# with the working tree's scripts/ copied in (so that the scripts as they stand are
# tried, not only the last commit's), then, with no build/ folder there:
# - scripts/make_samples writes the committed samples, byte for byte;
# - scripts/coverage --report-only fails with one line saying what to run first;
# - scripts/fuzz 5 builds the fuzz programs, fuzzes and replays the regressions.
# Exit 0: all held; 1: one did not, with why; 77: no clang, so scripts/fuzz cannot run.
set -u
source=$1
scratch=$2
clone=$scratch/clone

fail() {
  echo "clean_clone_test: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch" || fail "cannot make $scratch"
git clone --quiet "$source" "$clone" || fail "git clone $source failed"
rm -rf "$clone/scripts"
cp -R "$source/scripts" "$clone/scripts" || fail "cannot copy scripts/"
[ ! -e "$clone/build" ] || fail "the clone has a build/ folder"

"$clone/scripts/make_samples" "$scratch/samples" >/dev/null || fail "scripts/make_samples failed"
diff -r "$clone/samples" "$scratch/samples" >&2 || fail "scripts/make_samples does not write the committed samples"

"$clone/scripts/coverage" --report-only >"$scratch/coverage.out" 2>"$scratch/coverage.err"
status=$?
[ "$status" -eq 1 ] || fail "scripts/coverage --report-only: exit $status, expected 1"
grep -q "^scripts/coverage: no coverage run in .*; run scripts/coverage first$" "$scratch/coverage.err" ||
  fail "scripts/coverage --report-only does not say what to run first: $(cat "$scratch/coverage.err")"
if grep -v '^scripts/coverage: no ' "$scratch/coverage.err" | grep -q .; then
  fail "scripts/coverage --report-only says more than why: $(cat "$scratch/coverage.err")"
fi

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "clean_clone_test: no clang: scripts/fuzz not tried" >&2
  exit 77
fi
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
export CMAKE_BUILD_PARALLEL_LEVEL
"$clone/scripts/fuzz" 5 >"$scratch/fuzz.log" 2>&1
status=$?
[ "$status" -eq 0 ] || { tail -n 30 "$scratch/fuzz.log" >&2; fail "scripts/fuzz 5: exit $status"; }
tail -n 1 "$scratch/fuzz.log" | grep -qx "fuzz: 4 programs, 5 s each, no failure" ||
  fail "scripts/fuzz 5 did not end with its summary: $(tail -n 1 "$scratch/fuzz.log")"
rm -rf "$scratch"
