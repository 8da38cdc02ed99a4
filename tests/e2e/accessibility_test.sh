#!/usr/bin/env bash
# The windows as a screen reader meets them, through the desktop's accessibility bus
# (AT-SPI), on a session bus of the test's own and an Xvfb display:
#
#   accessibility_test.sh MKINSTALLER EXAMPLES
#
# A bundle made from EXAMPLES is walked to the finish page by AT-SPI actions alone
# (atspi_walk.py), which checks on every page and on the license sheet the roles and
# names a screen reader speaks; the run then ends with status 1, installed.
# Exits 77 (skipped) when Xvfb, the accessibility bus or its Python binding is missing.
set -uo pipefail

mkinstaller=$1
examples=$2
launcher=/usr/libexec/at-spi-bus-launcher

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"

if [ -z "${INSTALLER_IN_SESSION:-}" ]; then
  e2e_require Xvfb xdotool dbus-run-session "$launcher"
  if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed (scripts/setup installs it)"
    exit 77
  fi
  # Everything below runs again inside a session bus of its own.
  INSTALLER_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v '^dbus-daemon' >&2)
fi

# shellcheck source=drive_lib.sh
source "$here/drive_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-atspi-XXXXXX")
pid=
bus=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  drive_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

bundle="$work/Example Installer.app"
e2e_example_bundle "$mkinstaller" "$examples" "$work" "$bundle" --name Example \
  --bundle-version 1.0 || exit 1

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Set before the accessibility bus starts: it keeps caches and settings in the home.
e2e_private_folders "$work" || exit 1
export LANG=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
drive_start_xvfb || exit 1
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!

"$bundle/Contents/MacOS/Installer" >"$work/out" 2>&1 &
pid=$!
failures=0
if ! /usr/bin/python3 "$here/atspi_walk.py" Example; then
  failures=1
  kill "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
pid=
if [ "$failures" = 0 ] && [ "$status" != 1 ]; then
  echo "FAIL: status $status after the walk instead of 1"
  cat "$work/out"
  failures=1
fi
[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
