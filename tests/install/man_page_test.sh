#!/bin/sh
# man_page_test.sh PROGRAM MAN_PAGE
# The man page the build wrote holds what --help says: every command, under it every
# option of that command's --help with its value and its default, the program's
# options, each exit status and the rules sections; groff formats it without a warning.
set -eu
program=$1 page=$2
tab=$(printf "\t")
fail() { echo "man page test: $*" >&2; exit 1; }

# Formatted for a terminal, where a word too long for a line warns "can't break line".
warnings=$(groff -man -ww -Tutf8 "$page" 2>&1 >/dev/null) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
text=$(groff -man -Tascii -P-cbou -rLL=200n "$page" 2>/dev/null)

# A part of the page: from the line that is exactly $1 to the next heading of the same
# or a higher level (lines indented less than or as much as it).
part() {
  printf '%s\n' "$text" | awk -v head="$1" '
    $0 == head { on = 1; n = match($0, /[^ ]/); next }
    on && /[^ ]/ && match($0, /[^ ]/) <= n { exit }
    on { print }'
}

# The options of a --help text: the names, value and default of each line of its
# Options: part, as names, value and default, apart by tabs.
options_of() {
  printf '%s\n' "$1" | awk '
    /^[A-Z][A-Za-z ]*:$/ { on = ($0 == "Options:"); next }
    on && /^  -/ {
      spec = $1; value = ""; dflt = ""
      if ($2 ~ /^[A-Z]+(=|$)/ || $2 ~ /[|,]/) value = $2
      if (value ~ /=/) { dflt = value; sub(/^[^=]*=/, "", dflt); sub(/=.*/, "", value) }
      print spec "\t" value "\t" dflt
    }'
}

check_options() {
  where=$1 help=$2 section=$3
  [ -n "$section" ] || fail "$where: no part of the page"
  options=$(options_of "$help")
  [ -n "$options" ] || fail "$where: no options read from --help"
  printf '%s\n' "$options" | while IFS="$tab" read -r spec value dflt; do
    # The entry's first line: its names, then its value, as --help gives them.
    head="$(printf '%s' "$spec" | sed 's/,/, /g')${value:+ $value}"
    printf '%s\n' "$section" | awk -v head="       $head" '
      index($0, head) == 1 && (length($0) == length(head) || substr($0, length(head) + 1, 1) == " ") { found = 1 }
      END { exit !found }' || fail "$where: no entry for $head in the page"
    if [ -n "$dflt" ]; then
      printf '%s\n' "$section" | grep -qF -- "Default: $dflt." || fail "$where: $spec's default $dflt is not in the page"
    fi
  done
}

program_help=$("$program" --help)
check_options "minihost" "$program_help" "$(part OPTIONS)"

commands=$(printf '%s\n' "$program_help" | awk '/^[A-Z][A-Za-z ]*:$/ { on = ($0 == "Commands:"); next } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no commands read from minihost --help"
commands_part=$(part COMMANDS)
for command in $commands; do
  section=$(text=$commands_part; part "   $command")
  check_options "minihost $command" "$("$program" "$command" --help)" "$section"
  usage=$("$program" "$command" --help | sed -n 's/^Usage: //p')
  arguments=$(printf '%s' "$usage" | sed 's/.*\[OPTIONS\]//')
  for argument in $arguments; do
    printf '%s\n' "$section" | grep -qF -- "$argument" || fail "minihost $command: argument $argument not in the page"
  done
done

# Each exit status --help names.
statuses=$(printf '%s\n' "$program_help" | sed -n 's/^Exit status: //p' | grep -oE '(^|; )[0-9]+' | grep -oE '[0-9]+')
[ -n "$statuses" ] || fail "no exit status read from minihost --help"
exit_part=$(part "EXIT STATUS")
for status in $statuses; do
  printf '%s\n' "$exit_part" | grep -qE "^ +$status( |\$)" || fail "exit status $status is not in the page"
done
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "OUTPUT NAMES" "HEADERLESS G.711" BATCHES ENVIRONMENT FILES \
  EXAMPLES; do
  [ -n "$(part "$heading")" ] || fail "no $heading section"
done
part FILES | grep -qF "lib/minihost/au_plugin.so" || fail "FILES does not name the installed module"
echo "man page test: passed"
