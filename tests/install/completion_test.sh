#!/bin/bash
# completion_test.sh PROGRAM COMPLETION_SCRIPT WORK
# The bash completion the build wrote, driven as bash drives it (COMP_WORDS,
# COMP_CWORD, the function `complete -F` names): it completes the commands, each
# command's options and, after a command, the program's options its --help says may
# stand there (each once: not --help twice, not --version), the values of options a
# set checks, folders for a DIR, command names after help, and files where files go.
set -u
program=$1 script=$2 work=$3
failures=0
fail() {
  echo "completion test: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/files/folder"
: >"$work/files/tone.au"
: >"$work/files/tone2.au"
: >"$work/files/-x.au"
cd "$work/files" || exit 1

# shellcheck source=/dev/null
source "$script"
function=$(complete -p minihost 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "completion test: no complete -F for minihost" >&2; exit 1; }

# The candidates for the line whose words are the arguments, the last being the one
# completed, sorted, one a line.
candidates() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" minihost "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
sorted() { printf '%s\n' "$@" | sed '/^$/d' | sort; }

expect() {
  local want=$1
  shift
  local got
  got=$(candidates "$@")
  [ "$got" = "$want" ] || fail "'$*': got [$(echo $got)], expected [$(echo $want)]"
}

# From --help: the commands, each level's option names, and the value names of options.
section() { awk -v name="$1:" '/^[A-Z][A-Za-z ]*:$/ { on = ($0 == name); next } on && /^  [^ ]/ { print $1 " " $2 }'; }
option_names() { section Options | awk '{ print $1 }' | tr ',' '\n'; }

help=$("$program" --help)
commands=$(printf '%s\n' "$help" | section Commands | awk '{ print $1 }')
program_options=$(printf '%s\n' "$help" | option_names)
[ -n "$commands" ] && [ -n "$program_options" ] || { echo "completion test: nothing read from --help" >&2; exit 1; }

expect "$(sorted $commands)" minihost ''
expect "import
info" minihost i
expect "import" minihost --quiet imp
expect "import" minihost --module x.so imp
expect "$(sorted $program_options)" minihost -
expect "$(sorted $commands)" minihost help ''

for command in $commands; do
  command_help=$("$program" "$command" --help)
  command_options=$(printf '%s\n' "$command_help" | option_names)
  # "The program's options (--module PATH, --quiet, --strict, -v/--verbose) may stand here too"
  standing=$(printf '%s\n' "$command_help" | sed -n "s/^The program's options (\(.*\)) may stand here too.*/\1/p" |
    tr ',' '\n' | awk '{ print $1 }' | tr '/' '\n')
  [ -n "$standing" ] || fail "$command: its --help names no program options that stand after it"
  expect "$(sorted $command_options $standing)" minihost "$command" -
  expect "$(sorted $command_options $standing)" minihost --quiet "$command" tone.au -
  # A value that is a list of words (wav|raw), not a placeholder (HZ|keep, PATH), is
  # a set the option checks: those are offered, and only those.
  while read -r spec value; do
    [ -n "$spec" ] || continue
    [ "$value" != PATH ] || continue  # a file: see --module below
    [ "$value" != DIR ] || continue   # a folder: see --out-dir below
    values=''
    if [[ $value == *'|'* && $value =~ ^[a-z0-9|-]+(=.*)?$ ]]; then
      values=$(printf '%s' "${value%%=*}" | tr '|' '\n')
    fi
    for name in $(printf '%s' "$spec" | tr ',' ' '); do
      expect "$(sorted $values)" minihost "$command" "$name" ''
      if [ -n "$values" ]; then
        first=$(printf '%s\n' "$values" | head -n 1)
        expect "$(sorted $(printf '%s\n' $values | grep "^${first:0:1}"))" minihost "$command" "$name" "${first:0:1}"
        expect "$(sorted $values)" minihost "$command" "$name" =
      fi
    done
  done < <(printf '%s\n' "$command_help" | section Options | awk '$2 ~ /^[A-Z]+$/ || $2 ~ /[|,]/')
done

expect "-x.au" minihost import -- -
expect "folder" minihost info fo
expect "tone.au
tone2.au" minihost info to
expect "tone.au
tone2.au" minihost --module to
expect "tone.au
tone2.au" minihost export tone.au --bits 16 to
expect "" minihost classes ''
expect "folder" minihost export --out-dir ''
expect "folder" minihost import x.au --out-dir = f
# A word export takes only to refuse is not offered.
expect "u-law" minihost export -e u
expect "wav" minihost import --type = w
expect "decoded" minihost --quiet import x.au --mode de

if [ "$failures" -ne 0 ]; then
  echo "completion test: $failures failed" >&2
  exit 1
fi
echo "completion test: passed"
