#!/usr/bin/env bash
# Sizes of bundles and single files, and what starting a single file adds, for the
# example of examples/ and for a 1 MB application (the first 1,080,070 bytes of the
# stripped Installer: machine code, which packs as a program of that size does):
#
#   bench/single_file.sh [BUILD]      (default: build)
#
# Prints bytes of each bundle folder and single file and of its parts, the median wall
# time of 21 silent runs of the bundle's Installer and of the single file, and the
# median time a single file takes to unpack and check its bundle (--extract), which is
# what it adds before an interactive Installer starts drawing its splash window. The
# single file's times are also measured alternately with a reference that does the same
# with standard tools (mktemp, zstd | tar, sha256sum -c), so that the ratio says what
# the machine's load does not.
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
  for kind in I S; do
    python3 - "$work/$what-$kind.run" "$work/$what-$kind.zst" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
launcher_offset, launcher_size, archive_offset, archive_size = struct.unpack_from(
    "<QQQQ", data, len(data) - 64 + 16)
open(sys.argv[2], "wb").write(data[archive_offset:archive_offset + archive_size])
print(f"           parts: script {launcher_offset}, launcher (gzip) {launcher_size}, "
      f"archive (zstd) {archive_size}, trailer 64")
EOF
  done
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
# The medians of 21 wall times of two shell commands run alternately, in milliseconds,
# and their ratio.
median_pair() {
  local i start end a=() b=() command
  for i in $(seq 21); do
    for command in "$1" "$2"; do
      rm -rf "$work/home/Applications" "$work/home/.local" "$work/unpacked"
      start=$(date +%s%N)
      HOME=$work/home TMPDIR=$work/tmp INSTALLER_ROOT=$work/root XDG_RUNTIME_DIR=$work/runtime \
        sh -c "$command" >/dev/null 2>&1 || true
      end=$(date +%s%N)
      if [ "$command" = "$1" ]; then a+=($(((end - start) / 1000))); else b+=($(((end - start) / 1000))); fi
    done
  done
  awk -v a="$(printf '%s\n' "${a[@]}" | sort -n | sed -n 11p)" \
    -v b="$(printf '%s\n' "${b[@]}" | sort -n | sed -n 11p)" \
    'BEGIN { printf "%.1f ms against %.1f ms (ratio %.2f)", a / 1000, b / 1000, a / b }'
}
# The same steps as a single file's, with standard tools: a private folder, the archive
# unpacked into it, the manifest checked, then the shell text $2 ("$d" the folder), the
# folder removed.
reference() {
  printf '%s' "d=\$(umask 077 && mktemp -d \"\$XDG_RUNTIME_DIR/ref.XXXXXXXXXX\") &&" \
    " zstd -qdc '$1' | tar -xf - -C \"\$d\" &&" \
    " (cd \"\$d\"/*.app/Contents && sha256sum -c --quiet Manifest.sha256) && $2; rm -rf \"\$d\""
}
echo "silent run of the app: bundle $(median "$work/app-S.app/Contents/MacOS/Installer")," \
  "single file $(median "$work/app-S.run")"
echo "silent run of the app's single file, against the reference:" \
  "$(median_pair "'$work/app-S.run'" \
    "$(reference "$work/app-S.zst" '"$d"/*.app/Contents/MacOS/Installer')")"
for what in example app; do
  echo "unpacking and checking the interactive $what single file, against the reference:" \
    "$(median_pair "'$work/$what-I.run' --extract '$work/unpacked'" \
      "$(reference "$work/$what-I.zst" true)")"
done
