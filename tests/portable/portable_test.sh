#!/usr/bin/env bash
# Bundles built here, run on clean Debian 12 machines (chroot roots made by mmdebstrap):
#
#   portable_test.sh silent|windows MKINSTALLER EXAMPLES BASELINE CACHE [SHOTS]
#
# silent:  the example package built silent, in a root of nothing but Debian's minbase:
#          installs, status 1, with a libz.so.1 of foreign code in its working folder
#          that must never load; built interactive there and started on a terminal, it
#          takes the terminal way (no X library there for its windows). Both again as
#          single files (NAME.run): installed, and on a terminal the terminal way,
#          with no private folder left behind.
# windows: the interactive example in a root of minbase and the baseline packages of
#          windows (BASELINE), on an Xvfb display from outside whose socket folder is
#          bound into the root: walked to the finish page, installed, status 1, with
#          QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH, a theme, a style and
#          LD_LIBRARY_PATH all pointing at foreign code that must never load, and more
#          of it (libz.so.1, libQt6Widgets.so.6) in the working folder. Then an
#          unreachable DISPLAY, no DISPLAY, a display that refuses the connection and a
#          removed window module: one line on standard error each, status 0, nothing
#          installed. The interactive single file walked to the finish page the same way.
#
# Pictures of the pages walked are kept in SHOTS when it is given. The roots are cached
# in CACHE. Exits 77 (skipped) only when they have to be made and
# Debian's package servers cannot be reached.
set -uo pipefail

mode=$1
mkinstaller=$2
examples=$3
baseline=$4
cache=$5
shots=${6:-}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=root_lib.sh
source "$here/root_lib.sh"
# shellcheck source=../e2e/drive_lib.sh
source "$here/../e2e/drive_lib.sh"

portable_make_roots "$cache" "$baseline"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-portable-XXXXXX")
cleanup() {
  drive_stop_xvfb
  portable_leave
  rm -rf "$work"
}
trap cleanup EXIT

expect() {
  [ "$2" = "$3" ] || fail "$1: $3 instead of $2"
}

python3 "$examples/make-example" "$work/src" || exit 1
bundle="$work/Example Installer.app"
root="$work/root"
installed="$root/home/tester/Library/Screen Savers/Example.saver"

# Runs the bundle in the root with LAUNCH_ENV; its standard error in $work/err, its
# status in $status.
run_in_root() {
  PORTABLE_ROOT=$root "$here/launch_in_root.sh" "$bundle" >"$work/out" 2>"$work/err" </dev/null
  status=$?
}

# The one-line end of a run that cannot show windows.
expect_clean_end() {
  local what=$1 reason=$2
  run_in_root
  expect "$what: exit status" 0 "$status"
  expect "$what: lines on standard error" 1 "$(wc -l <"$work/err")"
  grep -q "$reason" "$work/err" || fail "$what: no '$reason' in: $(cat "$work/err")"
  [ ! -e "$installed" ] || fail "$what: something was installed"
}

# Builds the single file $single with the options given, and puts it into the root.
single="$work/Example Installer.run"
make_single() {
  rm -f "$single" "$root/opt/$(basename "$single")"
  "$mkinstaller" -q --single-file -o "$single" "$@" \
    --item screensaver --domain current_user "$work/src/Example.saver" 2>/dev/null || exit 1
  cp "$single" "$root/opt/"
}
# The private folders of single files left in the root.
expect_no_leftovers() {
  local left
  left=$(find "$root/tmp" -mindepth 1 -maxdepth 2 -name 'Example_Installer.run.*')
  [ -z "$left" ] || fail "$1 left $left"
}

# A library of foreign code: it leaves /foreign-loaded in the root if it is ever loaded.
printf '%s\n' '#include <stdio.h>' \
  '__attribute__((constructor)) static void Mark(void) {' \
  '  FILE* f = fopen("/foreign-loaded", "a"); if (f) fclose(f); }' >"$work/mark.c"
# Places it in the root as each of the given names (paths below the root).
plant_foreign() {
  local name
  for name in "$@"; do
    mkdir -p "$(dirname "$root/$name")"
    cc -shared -fPIC -o "$root/$name" "$work/mark.c" || exit 1
  done
}

if [ "$mode" = silent ]; then
  "$mkinstaller" -q --silent -o "$bundle" \
    --item screensaver --domain current_user "$work/src/Example.saver" || exit 1
  portable_enter "$cache/debian-root.tar" "$root" || exit 1
  for library in libisal.so.2 libpugixml.so.1; do
    [ ! -e "$root/usr/lib/x86_64-linux-gnu/$library" ] || fail "the clean root has $library"
  done
  cp -a "$bundle" "$root/opt/"
  mkdir -p "$root/home/tester"
  # The run's working folder is the root's /: a run path with an empty entry, or one
  # relative to the working folder, would find this before the system's zlib.
  plant_foreign libz.so.1
  echo "== silent run in a minbase root =="
  run_in_root
  cat "$work/err"
  expect "exit status of the silent run" 1 "$status"
  [ ! -e "$root/foreign-loaded" ] || fail "a library from the working folder was loaded"
  python3 "$here/../e2e/check_tree.py" "$work/src/Example.saver" "$installed" ||
    fail "the installed tree differs from its source"

  # As a single file, started by its shell script there (Debian's dash); without
  # XDG_RUNTIME_DIR's folder it unpacks into TMPDIR.
  echo "== the silent single file in a minbase root =="
  rm -rf "$root/home/tester/Library"
  make_single --silent
  saved_bundle=$bundle
  bundle=$single
  run_in_root
  bundle=$saved_bundle
  cat "$work/err"
  expect "exit status of the silent single file" 1 "$status"
  python3 "$here/../e2e/check_tree.py" "$work/src/Example.saver" "$installed" ||
    fail "the single file installed a tree that differs from its source"
  expect_no_leftovers "the silent single file"

  # An interactive bundle on this machine without any X library: its window module
  # cannot load, and on a terminal the terminal way takes over.
  echo "== interactive bundle in a minbase root, on a terminal =="
  rm -rf "$bundle" "$root/opt/$(basename "$bundle")" "$root/home/tester/Library"
  "$mkinstaller" -q -o "$bundle" --readme "$work/src/ReadMe.txt" \
    --item screensaver --domain current_user "$work/src/Example.saver" 2>/dev/null || exit 1
  cp -a "$bundle" "$root/opt/"
  PORTABLE_ROOT=$root python3 "$here/in_pty.py" "Continue [Return]" '\r' \
    "Example Screen Saver 1.0" "" -- "$here/launch_in_root.sh" "$bundle" ||
    fail "the terminal way did not take over from the windows"
  echo "== the interactive single file in a minbase root, on a terminal =="
  rm -rf "$root/home/tester/Library"
  make_single --readme "$work/src/ReadMe.txt"
  PORTABLE_ROOT=$root python3 "$here/in_pty.py" "Continue [Return]" '\r' \
    "Example Screen Saver 1.0" "" -- "$here/launch_in_root.sh" "$single" ||
    fail "the single file's terminal way did not take over from the windows"
  expect_no_leftovers "the interactive single file on a terminal"
else
  "$mkinstaller" -q -o "$bundle" --steps all \
    --readme "$work/src/ReadMe.txt" --license "$work/src/License.txt" \
    --splash "$work/src/splash.png" \
    --item screensaver --domain current_user "$work/src/Example.saver" || exit 1
  portable_enter "$cache/debian-root-windows.tar" "$root" || exit 1
  if compgen -G "$root/usr/lib/x86_64-linux-gnu/libQt6*" >/dev/null; then
    fail "the baseline root has Qt"
  fi
  cp -a "$bundle" "$root/opt/"
  mkdir -p "$root/home/tester"
  mkdir -p -m 700 "$root/tmp/runtime"

  # Foreign code where the environment points: each piece leaves a mark if it loads.
  plant_foreign foreign/platforms/libqxcb.so foreign/styles/libqfusion.so \
    foreign/platformthemes/libqgtk3.so foreign/libQt6Core.so.6 foreign/libQt6Gui.so.6 \
    foreign/libxkbcommon.so.0 libz.so.1 libQt6Widgets.so.6
  hostile="QT_PLUGIN_PATH=/foreign QT_QPA_PLATFORM_PLUGIN_PATH=/foreign/platforms"
  hostile+=" QT_QPA_PLATFORMTHEME=gtk3 QT_STYLE_OVERRIDE=fusion LD_LIBRARY_PATH=/foreign"

  drive_start_xvfb || exit 1
  portable_bind_x11 "$root" || exit 1
  echo "Xvfb on $DISPLAY, bound into the root"

  echo "== walk to the finish page in a baseline root =="
  mkdir -p "$work/shots"
  WALK_LAUNCHER="$here/launch_in_root.sh" PORTABLE_ROOT=$root PORTABLE_HOSTILE_ENV=$hostile \
    bash "$here/../e2e/walk_through.sh" "$bundle" "$work/shots" >"$work/walk.log" 2>&1
  walked=$?
  sed 's/^/  /' "$work/walk.log"
  if [ -n "$shots" ]; then
    rm -rf "$shots"
    mkdir -p "$shots"
    cp "$work/shots/"*.png "$shots/" 2>/dev/null
  fi
  [ "$walked" -eq 0 ] || fail "the walk did not reach its end"
  expect "exit status after the walk" 1 "$(sed -n 's/^status //p' "$work/walk.log" | tail -1)"
  python3 "$here/../e2e/check_tree.py" "$work/src/Example.saver" "$installed" ||
    fail "the installed tree differs from its source"
  [ ! -e "$root/foreign-loaded" ] || fail "foreign code from the environment was loaded"
  rm -rf "$root/home/tester/Library" "$root/target"

  echo "== walk the single file to the finish page in a baseline root =="
  make_single --steps all --readme "$work/src/ReadMe.txt" --license "$work/src/License.txt" \
    --splash "$work/src/splash.png"
  WALK_LAUNCHER="$here/launch_in_root.sh" PORTABLE_ROOT=$root \
    bash "$here/../e2e/walk_through.sh" "$single" "$work/single-shots" >"$work/walk.log" 2>&1
  walked=$?
  sed 's/^/  /' "$work/walk.log"
  [ "$walked" -eq 0 ] || fail "the walk of the single file did not reach its end"
  expect "exit status after the walk of the single file" 1 \
    "$(sed -n 's/^status //p' "$work/walk.log" | tail -1)"
  python3 "$here/../e2e/check_tree.py" "$work/src/Example.saver" "$installed" ||
    fail "the single file installed a tree that differs from its source"
  expect_no_leftovers "the walked single file"
  rm -rf "$root/home/tester/Library" "$root/target"

  echo "== windows that cannot be shown =="
  saved=$DISPLAY
  DISPLAY=:65000 expect_clean_end "unreachable DISPLAY" "cannot be reached"
  DISPLAY= expect_clean_end "no DISPLAY" "DISPLAY is not set"
  # A display that wants a cookie the run does not have, as after sudo without
  # XAUTHORITY: the server takes every cookie of its file, whatever display it names.
  xauth -q -f "$work/cookies" add :0 . "$(python3 -c 'import secrets; print(secrets.token_hex(16))')"
  mkfifo "$work/guarded.fifo"
  Xvfb -displayfd 8 -auth "$work/cookies" -nolisten tcp 8>"$work/guarded.fifo" \
    >"$work/guarded.log" 2>&1 &
  guarded_pid=$!
  if read -r -t "$DRIVE_TIMEOUT" guarded <"$work/guarded.fifo"; then
    DISPLAY=:$guarded expect_clean_end "refused X connection" "refused the connection"
  else
    fail "the Xvfb that wants a cookie did not start"
  fi
  kill "$guarded_pid" 2>/dev/null
  wait "$guarded_pid" 2>/dev/null
  rm "$root/opt/$(basename "$bundle")/Contents/MacOS/InstallerUI.so"
  DISPLAY=$saved expect_clean_end "no window module" "window module cannot be loaded"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
