#!/usr/bin/env bash
# A damaged single file on an X display (Xvfb):
#
#   damaged_single_file_test.sh MKINSTALLER EXAMPLES
#
# 1. A byte of its payloads changed: the alert of a damaged installer comes (from the
#    bundle's own Installer, whose programs came through whole), Return ends the run
#    with status 0, one line on standard error, nothing installed, no folder left.
# 2. A byte of its libraries changed: no program of it runs and no window comes; one
#    line, status 0, no folder left.
# Exits 77 (skipped) when Xvfb or a driving tool is missing.
set -uo pipefail

mkinstaller=$1
examples=$2

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
e2e_require Xvfb xdotool python3

# shellcheck source=drive_lib.sh
source "$here/drive_lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-damaged-XXXXXX")
cleanup() {
  drive_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$examples/make-example" "$work/src" >/dev/null || exit 1
# Bytes that do not compress, so that the payload is as large in the archive and the
# last large file of it.
head -c 400000 /dev/urandom >"$work/src/noise.bin"
"$mkinstaller" -q --single-file -o "$work/Good.run" --bundle-version 1.0 \
  --readme "$work/src/ReadMe.txt" --splash "$work/src/splash.png" \
  --item screensaver --domain current_user "$work/src/Example.saver" "$work/src/noise.bin" ||
  exit 1

# Writes $work/Bad.run: Good.run with the byte at OFFSET changed; a negative OFFSET
# counts from the end, a positive one from the start of the archive.
damage() {
  python3 - "$work/Good.run" "$work/Bad.run" "$1" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
offset = int(sys.argv[3])
if offset >= 0:
    launcher_offset, launcher_size = struct.unpack_from("<QQ", data, len(data) - 64 + 16)
    offset += launcher_offset + launcher_size
else:
    offset += len(data)
data[offset] ^= 0x01
open(sys.argv[2], "wb").write(data)
EOF
  chmod 755 "$work/Bad.run"
}

drive_start_xvfb || exit 1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
e2e_private_folders "$work" || exit 1

# The id of the visible alert of a damaged installer of process PID or its child,
# waiting for it while the process runs.
wait_alert() {
  local pid=$1 deadline=$((SECONDS + DRIVE_TIMEOUT)) p id
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    for p in "$pid" $(pgrep -P "$pid" 2>/dev/null); do
      id=$(xdotool search --onlyvisible --pid "$p" --name '^The installer is damaged$' \
        2>/dev/null | head -1)
      if [ -n "$id" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.05
  done
  return 1
}

# Checks what a damaged run leaves: status 0, one line naming the damage, nothing
# installed, no private folder.
check_after() {
  local what=$1 status=$2
  [ "$status" = 0 ] || fail "$what: status $status"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "this installer is damaged" "$work/err" ||
    fail "$what: said $(cat "$work/err")"
  [ -z "$(ls -A "$work/home")" ] || fail "$what: installed $(ls -A "$work/home")"
  [ -z "$(ls -A "$work/runtime")" ] || fail "$what: left $(ls -A "$work/runtime")"
}

echo "== payloads damaged: the alert =="
damage -$((64 + 250000))
"$work/Bad.run" >"$work/out" 2>"$work/err" &
pid=$!
if alert=$(wait_alert "$pid"); then
  drive_key "$alert" Return
else
  fail "payloads damaged: no alert of a damaged installer"
  kill "$pid" 2>/dev/null
fi
wait "$pid"
check_after "payloads damaged" $?

echo "== libraries damaged: nothing runs =="
# The archive begins with the manifest, then the libraries (megabytes of them).
damage 100000
"$work/Bad.run" >"$work/out" 2>"$work/err" &
pid=$!
if alert=$(wait_alert "$pid"); then
  fail "libraries damaged: an alert came from a program of the damaged file"
  drive_key "$alert" Return
fi
wait "$pid"
check_after "libraries damaged" $?

e2e_finish
