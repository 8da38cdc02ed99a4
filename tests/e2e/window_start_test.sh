#!/usr/bin/env bash
# Starting the windows on an X display (Xvfb), as a desktop starts them:
#
#   window_start_test.sh MKINSTALLER EXAMPLES STARTS
#
# 1. Without a session bus (no DBUS_SESSION_BUS_ADDRESS, nothing in XDG_RUNTIME_DIR):
#    the splash window comes, Escape ends the run, and nothing is left behind: no file
#    in the home folder, no process of the run alive after it (the D-Bus library would
#    otherwise autolaunch a bus daemon for the display).
# 2. STARTS starts in a row while other X clients connect and disconnect in a loop:
#    every start shows its splash window.
# 3. A bundle whose installer.dat is missing, cut short, malformed or not what its
#    manifest lists shows the alert of a damaged installer; Return ends the run with
#    status 0 and one line on standard error.
# Exits 77 (skipped) when Xvfb or a driving tool is missing.
set -uo pipefail

mkinstaller=$1
examples=$2
starts=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
e2e_require Xvfb xdotool xdpyinfo python3

# shellcheck source=drive_lib.sh
source "$here/drive_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-start-XXXXXX")
pollers=()
cleanup() {
  for p in "${pollers[@]}"; do kill "$p" 2>/dev/null; done
  drive_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

bundle="$work/Example Installer.app"
e2e_example_bundle "$mkinstaller" "$examples" "$work" "$bundle" --bundle-version 1.0 || exit 1

drive_start_xvfb || exit 1
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export LANG=C.UTF-8
e2e_private_folders "$work" || exit 1
# Every process of a run inherits this mark, whoever starts it; this script has none.
mark="INSTALLER_START_TEST_MARK=$work"

# The processes that carry the mark, one pid a line.
marked_processes() {
  grep -lzx "$mark" /proc/[0-9]*/environ 2>/dev/null |
    cut -d/ -f3
}

# Starts the Installer, waits for its splash window and presses Escape (Quit); leaves
# its exit status in $status, its output in $work/out.
start_and_quit() {
  env "$mark" "$bundle/Contents/MacOS/Installer" >"$work/out" 2>&1 &
  local pid=$! id
  status=
  if id=$(drive_wait_window "$pid" 340 332 2>/dev/null); then
    drive_key "$id" Escape
  else
    kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
  [ -n "$id" ]
}

echo "== without a session bus, nothing outlives the run =="
if ! start_and_quit; then
  fail "no splash window without a session bus"
  cat "$work/out" >&2
fi
[ "$status" = 0 ] || fail "status $status after Quit on the splash window"
left=$(find "$work/home" -mindepth 1 | head -5)
[ -z "$left" ] || fail "written into the home folder: $left"
alive=$(marked_processes)
[ -z "$alive" ] || fail "alive after the run: $(ps -o pid=,args= -p "$(echo $alive | tr ' ' ,)")"

echo "== $starts starts while other clients come and go =="
(while :; do xdotool search --onlyvisible --name . >/dev/null 2>&1; done) &
pollers+=($!)
(while :; do xdpyinfo >/dev/null 2>&1; done) &
pollers+=($!)
missed=0
for ((i = 1; i <= starts; i++)); do
  if ! start_and_quit; then
    missed=$((missed + 1))
    echo "start $i showed no window (status $status):" >&2
    sed 's/^/  /' "$work/out" >&2
  fi
done
[ "$missed" = 0 ] || fail "$missed of $starts starts showed no window"

echo "== a damaged bundle says so =="
description="$bundle/Contents/Resources/installer.dat"
cp "$description" "$work/installer.dat"
damage() {
  cp "$work/installer.dat" "$description"
  case $1 in
    missing) rm "$description" ;;
    cut) truncate -s 40 "$description" ;;
    malformed) printf '<installer steps="' >"$description" ;;
    changed) sed -i 's/steps="/steps="0/' "$description" ;;
  esac
}
for kind in missing cut malformed changed; do
  damage "$kind"
  "$bundle/Contents/MacOS/Installer" >"$work/out" 2>"$work/err" &
  pid=$!
  alert=
  deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ -z "$alert" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    alert=$(xdotool search --onlyvisible --pid "$pid" --name '^The installer is damaged$' 2>/dev/null | head -1)
    [ -n "$alert" ] || sleep 0.05
  done
  if [ -n "$alert" ]; then
    drive_key "$alert" Return
  else
    fail "$kind installer.dat: no alert of a damaged installer"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "$kind installer.dat: status $status"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "installer.dat .*damaged" "$work/err" ||
    fail "$kind installer.dat: said $(cat "$work/err")"
done
cp "$work/installer.dat" "$description"

e2e_finish
