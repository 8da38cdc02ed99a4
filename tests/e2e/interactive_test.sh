#!/usr/bin/env bash
# End-to-end test of the interactive installer on a real X display:
#
#   interactive_test.sh MKINSTALLER EXAMPLES SHOTS
#
# Builds the example installer from EXAMPLES with MKINSTALLER, starts it under Xvfb
# (no window manager) and drives it with xdotool, as a user would:
# 1. through every page, with Disagree once on the license; exit status 1, and the
#    installed Example.saver is the source tree with its forks and Finder information;
# 2. quit from the read-me page through the quit question; exit status 1 (the wizard
#    ran) and nothing installed;
# 3. through every page by the keyboard alone (Space, Return, Escape, Tab, Ctrl+Q);
# 4. Ctrl+Q on the license sheet, answered with Quit: status 1 and nothing installed.
# Pictures of every page are kept in SHOTS. HOME, TMPDIR and INSTALLER_ROOT point at
# folders of the test. Exits 77 (skipped) when Xvfb or a driving tool is missing.
set -uo pipefail

mkinstaller=$1
examples=$2
shots=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
e2e_require Xvfb xdotool xwd xwininfo xdpyinfo import convert python3

# shellcheck source=drive_lib.sh
source "$here/drive_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-e2e-XXXXXX")
cleanup() {
  drive_stop_xvfb
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
  if "$@"; then return 0; fi
  failures=$((failures + 1))
  return 1
}
expect() {
  local what=$1 want=$2 have=$3
  if [ "$want" != "$have" ]; then
    echo "FAIL: $what: $have instead of $want" >&2
    failures=$((failures + 1))
  fi
}

bundle="$work/Example Installer.app"
e2e_example_bundle "$mkinstaller" "$examples" "$work" "$bundle" || exit 1

drive_start_xvfb || exit 1
echo "Xvfb on $DISPLAY"
unset QT_QPA_PLATFORM LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

# Runs the walk in an environment of its own; prints its output and leaves the
# installer's exit status in $status.
run_walk() {
  local name=$1
  shift
  mkdir -p "$work/$name/home" "$work/$name/tmp" "$work/$name/root"
  local log="$work/$name/walk.log"
  mkdir -m 700 "$work/$name/tmp/runtime"
  HOME="$work/$name/home" TMPDIR="$work/$name/tmp" INSTALLER_ROOT="$work/$name/root" \
    XDG_RUNTIME_DIR="$work/$name/tmp/runtime" \
    bash "$here/walk_through.sh" "$bundle" "$shots/$name" "$@" >"$log" 2>&1
  local rc=$?
  sed "s/^/  /" "$log"
  status=$(sed -n 's/^status //p' "$log" | tail -1)
  return $rc
}

rm -rf "$shots"
echo "== through every page =="
if check run_walk install; then
  expect "exit status after the installation" 1 "$status"
  installed="$work/install/home/Library/Screen Savers/Example.saver"
  check python3 "$here/check_tree.py" "$work/src/Example.saver" "$installed"
  for page in 01-splash 02-readme 03-license 04-license-sheet 05-message 06-message 08-finish; do
    [ -s "$shots/install/$page.png" ] || { echo "FAIL: no picture $page" >&2; failures=$((failures + 1)); }
  done
fi

echo "== quit from the read-me page =="
if check run_walk quit quit; then
  expect "exit status after quitting" 1 "$status"
  left=$(find "$work/quit/home" "$work/quit/root" -name 'Example.saver' | wc -l)
  expect "Example.saver copies after quitting" 0 "$left"
fi

echo "== the keyboard alone =="
if check run_walk keys keys; then
  expect "exit status after the keyboard walk" 1 "$status"
  check python3 "$here/check_tree.py" "$work/src/Example.saver" \
    "$work/keys/home/Library/Screen Savers/Example.saver"
fi

echo "== the Quit shortcut on the license sheet =="
if check run_walk sheet-quit sheet-quit; then
  expect "exit status after quitting on the sheet" 1 "$status"
  left=$(find "$work/sheet-quit/home" "$work/sheet-quit/root" -name 'Example.saver' | wc -l)
  expect "Example.saver copies after quitting on the sheet" 0 "$left"
fi

echo "== the old-system alert =="
# Application-modal, without a parent: it must stand in the middle of the screen, and
# Return answers it.
mkdir -p "$work/old/home" "$work/old/tmp/runtime" "$work/old/root" "$shots/old"
chmod 700 "$work/old/tmp/runtime"
HOME="$work/old/home" TMPDIR="$work/old/tmp" INSTALLER_ROOT="$work/old/root" \
  XDG_RUNTIME_DIR="$work/old/tmp/runtime" INSTALLER_SYSTEM_VERSION=0x1015 \
  "$bundle/Contents/MacOS/Installer" >/dev/null 2>&1 &
old_pid=$!
if splash=$(drive_wait_window "$old_pid" 340 332); then
  drive_key "$splash" Return
  drive_wait_gone "$splash" "$old_pid"
  alert=
  deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ -z "$alert" ] && [ "$SECONDS" -lt "$deadline" ]; do
    alert=$(drive_windows_of "$old_pid" | head -1)
    [ -n "$alert" ] || sleep 0.05
  done
  if [ -n "$alert" ]; then
    drive_shot "$alert" "$shots/old/alert.png"
    read -r x y w h < <(drive_rect_of "$alert")
    read -r sw sh < <(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
    off_x=$(((2 * x + w) - sw))
    off_y=$(((2 * y + h) - sh))
    if [ "${off_x#-}" -gt 2 ] || [ "${off_y#-}" -gt 2 ]; then
      echo "FAIL: the old-system alert is at $x,$y (${w}x$h), not in the middle of ${sw}x$sh" >&2
      failures=$((failures + 1))
    else
      echo "  the alert stands at $x,$y (${w}x$h) in the middle of ${sw}x$sh; Return answers it"
    fi
    drive_key "$alert" Return
  else
    echo "FAIL: no old-system alert" >&2
    failures=$((failures + 1))
  fi
fi
deadline=$((SECONDS + DRIVE_TIMEOUT))
while kill -0 "$old_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
kill "$old_pid" 2>/dev/null
wait "$old_pid"
expect "exit status after the old-system alert" 0 "$?"

echo "pictures: $shots"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
