#!/usr/bin/env bash
# The project's own commands answer --help with their description and refuse arguments
# they do not take, without doing their work: scripts/demo, test, setup and screenshots
# would otherwise build, test, install packages or take pictures, and
# examples/make-example would lay the example down in a folder named like the option.
set -uo pipefail
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/scripts-help-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
expect() {  # expect STATUS WHAT COMMAND...
  local want=$1 what=$2
  shift 2
  # A command that went on with its work is stopped here, and fails the test.
  timeout 20 "$@" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $what: status $status, not $want"; cat "$work/err"; failed=1
  elif [ "$want" -eq 0 ] && [ ! -s "$work/out" ]; then
    echo "FAIL: $what: no help text"; failed=1
  elif [ "$want" -ne 0 ] && [ "$(wc -l <"$work/err")" -ne 1 ]; then
    echo "FAIL: $what: not one line on standard error"; cat "$work/err"; failed=1
  fi
  rm -f "$work/out" "$work/err"
}
for script in demo test setup; do
  expect 0 "scripts/$script --help" bash "$root/scripts/$script" --help
  expect 2 "scripts/$script with an argument" bash "$root/scripts/$script" everything
done
# scripts/screenshots takes the folder to write into.
expect 0 "scripts/screenshots --help" bash "$root/scripts/screenshots" --help
expect 2 "scripts/screenshots with an option" bash "$root/scripts/screenshots" -x
expect 2 "scripts/screenshots with two folders" bash "$root/scripts/screenshots" a b
expect 0 "make-example --help" python3 "$root/examples/make-example" --help
expect 2 "make-example with an option" python3 "$root/examples/make-example" -x
if [ -n "$(ls -A "$work")" ]; then
  echo "FAIL: left in the working folder: $(ls -A "$work")"; failed=1
fi
[ "$failed" -eq 0 ] && echo "PASS: every command answers --help and refuses what it does not take"
exit "$failed"
