#!/bin/sh
# lintian_test.sh DEB: lintian finds no error and no warning in the package, and no
# note of missing hardening (hardening-no-bindnow, hardening-no-fortify-functions,
# hardening-no-relro, hardening-no-stackprotector...). Exit 77 where lintian is not
# installed.
set -u
deb=$1
command -v lintian >/dev/null || exit 77
tags=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>/dev/null)
status=$?
printf '%s\n' "$tags"
[ "$status" -eq 0 ] || { echo "lintian test: errors or warnings (exit $status)" >&2; exit 1; }
if printf '%s\n' "$tags" | grep -E '^[EWI]: [^ ]+ hardening-'; then
  echo "lintian test: the package's binaries lack hardening" >&2
  exit 1
fi
echo "lintian test: passed"
