#!/usr/bin/env bash
# Benchmark of building a package with mkinstaller against tar -czf of the same tree.
#
#   bench/build.sh [BUILD_DIR]
#
# Lays down the tree of bench/make_package.py (about 2,000 files, 200 MB of text, binary
# and already-compressed data, some with resource forks and Finder information in
# AppleDouble sidecars), then, from a warm cache and best of three runs each, builds a
# bundle of it with mkinstaller on one thread and on every core, and packs it with
# tar -czf. Prints the wall times, the ratios to tar and the number of cores. Run by
# hand; nothing of it is part of the tests.
set -euo pipefail

build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$here/.." && realpath "$build")/src/app
mkinstaller=$bin/mkinstaller
[ -x "$mkinstaller" ] && [ -x "$bin/Installer" ] ||
  { echo "no mkinstaller and Installer in $bin; build them first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/build-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "making the tree in $work ..."
python3 "$here/make_package.py" "$work" "$bin/Installer"
rm -rf "$work/Bench.app" "$work/bench.tar.gz"
tree=$work/tree
find "$tree" -type f -exec cat {} + > /dev/null  # warm cache

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
best() { if [ -z "$1" ] || [ "$(calc "($2 < $1)")" = 1 ]; then echo "$2"; else echo "$1"; fi; }

cores=$(nproc)
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
one="" all="" tar_best=""
for run in 1 2 3; do
  sync
  start=$(now)
  "$mkinstaller" -q -f --jobs 1 --name Bench -o "$work/One.app" --item application "$tree/Bench"
  t_one=$(calc "$(now) - $start")

  sync
  start=$(now)
  "$mkinstaller" -q -f --name Bench -o "$work/All.app" --item application "$tree/Bench"
  t_all=$(calc "$(now) - $start")

  rm -f "$work/tree.tar.gz"
  sync
  start=$(now)
  tar -czf "$work/tree.tar.gz" -C "$tree" Bench
  t_tar=$(calc "$(now) - $start")

  printf 'run %d: mkinstaller 1 thread %.3f s, %d threads %.3f s, tar -czf %.3f s\n' \
    "$run" "$t_one" "$cores" "$t_all" "$t_tar"
  one=$(best "$one" "$t_one")
  all=$(best "$all" "$t_all")
  tar_best=$(best "$tar_best" "$t_tar")
done

# The two bundles hold the same bytes whatever the number of threads (the names of the
# bundles differ, not their contents).
diff -r "$work/One.app" "$work/All.app" > /dev/null || { echo "bundles differ" >&2; exit 1; }
"$mkinstaller" --verify "$work/All.app"

bundle_mb=$(du -sm "$work/All.app" | cut -f1)
tar_mb=$(du -sm "$work/tree.tar.gz" | cut -f1)
echo
printf 'cores:                   %d\n' "$cores"
printf 'tar -czf:                %.3f s (%d MB)\n' "$tar_best" "$tar_mb"
printf 'mkinstaller, 1 thread:   %.3f s (%d MB), ratio to tar %.2f\n' "$one" "$bundle_mb" \
  "$(calc "$one / $tar_best")"
printf 'mkinstaller, %2d threads: %.3f s, ratio to tar %.2f\n' "$cores" "$all" \
  "$(calc "$all / $tar_best")"
