#!/usr/bin/env bash
# The windows on a Wayland compositor without an X server (weston's headless back end,
# only WAYLAND_DISPLAY set):
#
#   wayland_test.sh MKINSTALLER EXAMPLES UI_TESTS SHOTS
#
# 1. A bundle made by MKINSTALLER from EXAMPLES shows its splash window natively, with
#    the Wayland plugin it carries: a picture of the compositor's screen (SHOTS/) shows
#    it, and the run says nothing on standard error.
# 2. The walk to the finish page and the license sheet, by the test driver's events,
#    with Wayland's platform plugin loaded (the wizard tests of UI_TESTS).
# Exits 77 (skipped) when weston or its screenshooter is missing.
set -uo pipefail

mkinstaller=$1
examples=$2
ui_tests=$3
shots=$4

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
e2e_require weston weston-screenshooter compare python3

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-wayland-XXXXXX")
weston_pid=
installer_pid=
cleanup() {
  [ -n "$installer_pid" ] && kill "$installer_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

bundle="$work/Example Installer.app"
e2e_example_bundle "$mkinstaller" "$examples" "$work" "$bundle" || exit 1

mkdir -p "$work/shots" "$shots"
e2e_private_folders "$work" || exit 1
unset DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY=installer-test LANG=C.UTF-8

# The pixman renderer, so that the screenshooter (a debug protocol) can read the screen.
weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 \
  --width=800 --height=600 --socket="$WAYLAND_DISPLAY" >"$work/weston.log" 2>&1 &
weston_pid=$!
deadline=$((SECONDS + 20))
until [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; do
  if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    cat "$work/weston.log" >&2
    echo "FAIL: weston did not start" >&2
    exit 1
  fi
  sleep 0.05
done

# Takes a picture of the screen into FILE.
screen_shot() {
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && weston-screenshooter) >/dev/null 2>&1 || return 1
  mv "$work/shots"/*.png "$1"
}

echo "== the splash window, natively =="
# The empty desktop, once it has been drawn.
empty_ok=0
for _ in $(seq 1 100); do
  if screen_shot "$work/empty.png"; then
    empty_ok=1
    break
  fi
  sleep 0.1
done
[ "$empty_ok" = 1 ] || fail "no picture of the empty screen"
"$bundle/Contents/MacOS/Installer" >"$work/out" 2>"$work/err" &
installer_pid=$!
# The splash window is 340x332: at least most of that must have changed.
shown=0
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$installer_pid" 2>/dev/null; do
  if screen_shot "$work/splash.png"; then
    changed=$(compare -metric AE "$work/empty.png" "$work/splash.png" null: 2>&1)
    if [ "${changed%%.*}" -ge 100000 ] 2>/dev/null; then
      shown=1
      break
    fi
  fi
  sleep 0.1
done
if [ "$shown" = 1 ]; then
  cp "$work/splash.png" "$shots/wayland-splash.png"
  kill -0 "$installer_pid" 2>/dev/null || fail "the Installer ended with its window"
else
  fail "the splash window never came (status of the run: $(kill -0 "$installer_pid" 2>/dev/null && echo running || echo ended))"
fi
kill "$installer_pid" 2>/dev/null
wait "$installer_pid" 2>/dev/null
installer_pid=
[ -s "$work/err" ] && fail "the run said: $(cat "$work/err")"

echo "== the walk to the finish page, with the Wayland plugin =="
walk() {
  QT_QPA_PLATFORM=wayland "$ui_tests" \
    --gtest_filter='WizardTest.FullListWalksThroughEveryPage:LicenseDialog*:SplashWindow*' \
    >"$work/walk.log" 2>&1
}
walked=0
if walk; then
  walked=1
elif grep -q "wl_proxy_unref: Assertion" "$work/walk.log"; then
  # Debian 12's Qt Wayland client can abort when a window is hidden just as its frame
  # callback is handled (docs/portability.md). That abort, and only that, is met with
  # one more walk.
  echo "the walk met the frame-callback race of Qt's Wayland client; walking again"
  walk && walked=1
fi
if [ "$walked" = 0 ]; then
  cat "$work/walk.log" >&2
  fail "the wizard tests failed under Wayland"
fi

e2e_finish
