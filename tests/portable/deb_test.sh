#!/usr/bin/env bash
# The tool's Debian package on a clean Debian 12 machine:
#
#   deb_test.sh BUILD EXAMPLES BASELINE
#
# Makes the package of BUILD with cpack, installs it with apt-get into a root of
# nothing but Debian's minbase (apt brings what it declares, from Debian's servers), and
# there: mkinstaller --version, the manual page and the documentation, the example built
# as a silent bundle and as a silent single file, each verified and installed. A library
# the package needs and does not declare fails the first start (status 127).
set -uo pipefail
build=$1
examples=$2
baseline=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=root_lib.sh
source "$here/root_lib.sh"

portable_make_roots "$build" "$baseline"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"
portable_require_mirror

portable_work deb || exit 1

touch "$work/stamp"
cpack --config "$build/CPackDeb.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(find "$work/deb" "$build" -maxdepth 1 -newer "$work/stamp" -name 'mkinstaller_*.deb' | head -1)
[ -n "$deb" ] || { echo "FAIL: cpack made no package" >&2; exit 1; }

root="$work/root"
portable_enter "$build/debian-root.tar" "$root" || exit 1
cp "$deb" "$root/tmp/mkinstaller.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/root "$@"; }
echo "== apt-get install ./mkinstaller.deb in a minbase root =="
if ! in_root sh -c 'cd /tmp && apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends ./mkinstaller.deb' >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  if grep -Eq 'Failed to fetch|Temporary failure|Could not (resolve|connect)' "$work/apt.log"; then
    echo "SKIP: Debian's package servers fail the downloads just now"
    exit 77
  fi
  echo "FAIL: the package does not install" >&2
  exit 1
fi
version=$(in_root mkinstaller --version 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "mkinstaller --version ended with $status: $version"
echo "$version"
[ -f "$root/usr/share/man/man1/mkinstaller.1.gz" ] || fail "no manual page"
[ -f "$root/usr/share/doc/mkinstaller/authoring.md" ] || fail "no /usr/share/doc/mkinstaller"

python3 "$examples/make-example" "$root/tmp/src" || exit 1
installed="$root/home/tester/Library/Screen Savers/Example.saver"
for output in Example.app Example.run; do
  echo "== $output built, verified and installed there =="
  single=()
  [ "$output" = Example.run ] && single=(--single-file)
  in_root mkinstaller -q --silent "${single[@]}" -o "/tmp/$output" \
    --item screensaver --domain current_user /tmp/src/Example.saver ||
    fail "mkinstaller did not build $output"
  in_root mkinstaller --verify "/tmp/$output" >/dev/null || fail "$output does not verify"
  program=/tmp/$output
  [ "$output" = Example.app ] && program=/tmp/Example.app/Contents/MacOS/Installer
  rm -rf "$root/home/tester" && mkdir -p "$root/home/tester" "$root/tmp/runs"
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester TMPDIR=/tmp/runs \
    INSTALLER_ROOT=/target "$program"
  status=$?
  [ "$status" -eq 1 ] || fail "$output ended with $status instead of 1"
  python3 "$here/../e2e/check_tree.py" "$root/tmp/src/Example.saver" "$installed" ||
    fail "$output installed a tree that differs from its source"
  [ -z "$(ls -A "$root/tmp/runs")" ] || fail "$output left $(ls -A "$root/tmp/runs")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
