#!/usr/bin/env bash
# An application put on the desktop of a clean Debian 12 machine (a minbase root made by
# mmdebstrap), installed by a normal user of it:
#
#   desktop_test.sh MKINSTALLER CACHE
#
# The bundle's desktop entry is written into the user's applications folder and passes
# the desktop's validator (Debian's desktop-file-utils, run here on this machine), its
# icon lands in the hicolor theme, and its command starts the program from a login
# shell, whose profile puts ~/.local/bin on PATH. Exits 77 (skipped) only when the root
# has to be made and Debian's package servers cannot be reached.
set -uo pipefail

mkinstaller=$1
cache=$2

here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "FAIL: this test runs bundles with chroot and needs root" >&2; exit 1; }
# shellcheck source=root_lib.sh
source "$here/root_lib.sh"

portable_make_cached_root "$cache/debian-root.tar" "" || exit $?

portable_work desktop || exit 1

mkdir -p "$work/src/HelloApp/bin"
printf '#!/bin/sh\nid -un > "$HOME/started"\n' >"$work/src/HelloApp/bin/hello"
chmod 755 "$work/src/HelloApp/bin/hello"
printf '[Desktop Entry]\nType=Application\nName=Hello\nExec=HelloApp/bin/hello %%U\nCategories=Utility;\n' \
  >"$work/src/hello.desktop"
python3 - "$work/src/icon.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\0" + b"\x40\x80\xc0" * 32 for _ in range(32))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY
"$mkinstaller" -q --silent -o "$work/Hello.app" --identifier org.example.Hello \
  --icon-png "$work/src/icon.png" "$work/src/HelloApp" \
  --desktop-entry "$work/src/hello.desktop" --command hello=HelloApp/bin/hello || exit 1

root="$work/root"
portable_enter "$cache/debian-root.tar" "$root" || exit 1
cp -a "$work/Hello.app" "$root/opt/"
chroot "$root" useradd --create-home --shell /bin/bash tester || exit 1
ids="$(chroot "$root" id -u tester):$(chroot "$root" id -g tester)"

echo "== installed by a normal user =="
chroot --userspec="$ids" "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
  HOME=/home/tester /opt/Hello.app/Contents/MacOS/Installer
status=$?
[ "$status" -eq 1 ] || fail "exit status $status instead of 1"

home="$root/home/tester"
entry="$home/.local/share/applications/org.example.Hello.desktop"
if [ -f "$entry" ]; then
  grep -qx 'Exec=/home/tester/Applications/HelloApp/bin/hello %U' "$entry" ||
    fail "the entry does not start the installed program: $(cat "$entry")"
  grep -qx 'Icon=org.example.Hello' "$entry" || fail "the entry does not name its icon"
  if command -v desktop-file-validate >/dev/null; then
    said=$(desktop-file-validate "$entry" 2>&1)
    [ $? -eq 0 ] && ! grep -q error <<<"$said" || fail "desktop-file-validate: $said"
  else
    fail "desktop-file-validate is missing (scripts/setup installs desktop-file-utils)"
  fi
else
  fail "no desktop entry in the user's applications folder"
fi
[ -f "$home/.local/share/icons/hicolor/32x32/apps/org.example.Hello.png" ] ||
  fail "the icon is not in the hicolor theme"
[ "$(stat -c %u:%g "$entry" 2>/dev/null)" = "$ids" ] || fail "the entry is not the user's"

echo "== the command from a login shell =="
chroot "$root" su - tester -c 'command -v hello && hello' || fail "hello did not run"
[ "$(cat "$home/started" 2>/dev/null)" = tester ] || fail "the program did not run as tester"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
