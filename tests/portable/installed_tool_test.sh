#!/usr/bin/env bash
# The tool as `cmake --install` lays it out builds bundles from its own files alone:
#
#   installed_tool_test.sh BUILD
#
# Installs BUILD into a fresh prefix, checks the layout (bin/mkinstaller; Installer,
# window module and carried libraries in lib/mkinstaller/), moves the prefix elsewhere
# so that no path recorded at install time can be what it uses, builds an interactive
# and a silent bundle with it, verifies both, and runs the silent one.
set -uo pipefail
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-installed-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || {
  cat "$work/install.log"
  exit 1
}
for path in bin/mkinstaller lib/mkinstaller/Installer lib/mkinstaller/InstallerUI.so \
  lib/mkinstaller/run-launcher share/man/man1/mkinstaller.1.gz \
  lib/mkinstaller/runtime/all/Frameworks/libisal.so.2 \
  lib/mkinstaller/runtime/windows/PlugIns/platforms/libqxcb.so; do
  [ -f "$work/prefix/$path" ] || fail "no $path in the installed tree"
done
mv "$work/prefix" "$work/moved"
tool="$work/moved/bin/mkinstaller"

echo hello >"$work/hello.txt"
"$tool" -q -o "$work/I.app" "$work/hello.txt" || fail "the installed tool did not build I.app"
"$tool" -q --silent -o "$work/S.app" "$work/hello.txt" || fail "the installed tool did not build S.app"
for bundle in I S; do
  "$tool" --verify "$work/$bundle.app" >/dev/null || fail "$bundle.app does not verify"
done
cmp -s "$work/moved/lib/mkinstaller/Installer" "$work/S.app/Contents/MacOS/Installer" ||
  fail "the bundle's Installer is not the installed one"

mkdir -p "$work/home/Applications" "$work/tmp" "$work/root"
HOME="$work/home" TMPDIR="$work/tmp" INSTALLER_ROOT="$work/root" "$work/S.app/Contents/MacOS/Installer"
status=$?
[ "$status" -eq 1 ] || fail "the silent bundle ended with $status instead of 1"
[ -f "$work/home/Applications/hello.txt" ] || fail "the silent bundle installed nothing"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
