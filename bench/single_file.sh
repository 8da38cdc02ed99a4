#!/usr/bin/env bash
# Sizes of bundles and single files, and what starting a single file adds, for the
# example of examples/ and for a 1 MB application (the first 1,080,070 bytes of the
# stripped Installer: machine code, which packs as a program of that size does):
#
#   bench/single_file.sh [BUILD]      (default: build)
#
# Prints bytes of each bundle folder and single file, the median wall time of 21
# silent runs of the bundle's Installer and of the single file, and the median time a
# single file takes to unpack and check its bundle (--extract), which is what it adds
# before an interactive Installer starts drawing its splash window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
mkinstaller=$build/src/app/mkinstaller
work=$(mktemp -d "${TMPDIR:-/tmp}/single-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$here/examples/make-example" "$work/src" >/dev/null
mkdir -p "$work/app" && head -c 1080070 "$build/src/app/Installer" >"$work/app/OneMB"
pages=(--steps all --readme "$work/src/ReadMe.txt" --license "$work/src/License.txt"
  --splash "$work/src/splash.png")
for what in example app; do
  if [ "$what" = example ]; then
    item=(--item screensaver "$work/src/Example.saver")
  else
    item=("$work/app/OneMB")
  fi
  "$mkinstaller" -q "${pages[@]}" -o "$work/$what-I.app" "${item[@]}" 2>/dev/null
  "$mkinstaller" -q "${pages[@]}" --single-file -o "$work/$what-I.run" "${item[@]}" 2>/dev/null
  "$mkinstaller" -q --silent -o "$work/$what-S.app" "${item[@]}" 2>/dev/null
  "$mkinstaller" -q --silent --single-file -o "$work/$what-S.run" "${item[@]}" 2>/dev/null
  printf '%-8s interactive bundle %10s bytes   single file %10s bytes\n' "$what" \
    "$(du -sb "$work/$what-I.app" | cut -f1)" "$(stat -c %s "$work/$what-I.run")"
  printf '%-8s silent bundle      %10s bytes   single file %10s bytes\n' "$what" \
    "$(du -sb "$work/$what-S.app" | cut -f1)" "$(stat -c %s "$work/$what-S.run")"
done

mkdir -p "$work/home" "$work/tmp" "$work/root" "$work/runtime"
chmod 700 "$work/runtime"
# The median of 21 wall times, in milliseconds, of the command given.
median() {
  local i start end times=()
  for i in $(seq 21); do
    rm -rf "$work/home/Applications" "$work/unpacked"
    start=$(date +%s%N)
    HOME=$work/home TMPDIR=$work/tmp INSTALLER_ROOT=$work/root XDG_RUNTIME_DIR=$work/runtime \
      "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 11p | awk '{printf "%.1f ms", $1 / 1000}'
}
echo "silent run of the app: bundle $(median "$work/app-S.app/Contents/MacOS/Installer")," \
  "single file $(median "$work/app-S.run")"
for what in example app; do
  echo "unpacking and checking the interactive $what single file:" \
    "$(median "$work/$what-I.run" --extract "$work/unpacked")"
done
