#!/usr/bin/env bash
# Benchmark of a silent installation against extracting the same files with tar.
#
#   bench/install.sh [BUILD_DIR] [--big]
#
# Makes a bundle of about 2,000 files (200 MB of text, binary and already-compressed
# data, some with resource forks) and the same tree as a .tar.gz at the same zlib
# level; installs the bundle silently into a temporary HOME and INSTALLER_ROOT and
# extracts the archive with tar -xzf, best of three runs each, both from a warm cache.
# Prints both wall times, their ratio and the installer's peak memory. --big adds one
# file with a 1 GB data fork. Run by hand; nothing of it is part of the tests.
set -euo pipefail

build=${1:-build}
big=0
for arg in "$@"; do [ "$arg" = "--big" ] && big=1; done
here=$(cd "$(dirname "$0")" && pwd)
installer=$(cd "$here/.." && realpath "$build")/src/app/Installer
[ -x "$installer" ] || { echo "no Installer at $installer; build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/install-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

extra=()
[ "$big" = 1 ] && extra=(--big-fork-gb 1)
echo "making the package in $work ..."
python3 "$here/make_package.py" "$work" "$installer" "${extra[@]}"
cat "$work"/Bench.app/Contents/Resources/* "$work/bench.tar.gz" > /dev/null  # warm cache

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
best_install=""
best_tar=""
peak_kb=0
for run in 1 2 3; do
  rm -rf "$work/home" "$work/root" "$work/tmp" "$work/untar"
  mkdir -p "$work/home/Applications" "$work/root" "$work/tmp" "$work/untar"
  sync
  start=$(now)
  HOME="$work/home" TMPDIR="$work/tmp" INSTALLER_ROOT="$work/root" \
    /usr/bin/time -v -o "$work/time.txt" "$work/Bench.app/Contents/MacOS/Installer" || true
  end=$(now)
  t_install=$(calc "$end - $start")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb

  sync
  start=$(now)
  tar -xzf "$work/bench.tar.gz" -C "$work/untar"
  end=$(now)
  t_tar=$(calc "$end - $start")
  printf 'run %d: install %.3f s, tar -xzf %.3f s\n' "$run" "$t_install" "$t_tar"
  if [ -z "$best_install" ] || [ "$(calc "($t_install < $best_install)")" = 1 ]; then
    best_install=$t_install
  fi
  if [ -z "$best_tar" ] || [ "$(calc "($t_tar < $best_tar)")" = 1 ]; then
    best_tar=$t_tar
  fi
done

if diff -r "$work/home/Applications/Bench" "$work/untar/Bench" > "$work/diff.txt"; then
  echo "installed tree: identical to the extracted one"
else
  echo "installed tree DIFFERS from the extracted one:"
  head -5 "$work/diff.txt"
fi
files=$(find "$work/untar/Bench" -type f ! -name '._*' | wc -l)
bytes=$(du -sb "$work/untar/Bench" | cut -f1)
printf 'files: %d, bytes: %d\n' "$files" "$bytes"
printf 'install: %.3f s   tar -xzf: %.3f s   ratio: %.2f\n' "$best_install" "$best_tar" \
  "$(calc "$best_install / $best_tar")"
printf 'installer peak RSS: %.1f MB\n' "$(calc "$peak_kb / 1024")"
