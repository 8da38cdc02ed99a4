# Clean Debian 12 roots for running bundles on a machine that has never seen our build,
# meant to be sourced by bash scripts run as root:
#
#   portable_make_roots CACHE BASELINE   makes (once) CACHE/debian-root.tar, Debian's
#                                        minbase, and CACHE/debian-root-windows.tar,
#                                        minbase with the baseline packages of windows
#   portable_make_cached_root TAR PKGS   makes (once) TAR with the packages PKGS
#   portable_enter TAR DIR               unpacks TAR into DIR and mounts /proc there
#   portable_bind_x11 DIR                binds the host's /tmp/.X11-unix into DIR
#   portable_leave                       unmounts everything entered and removes it
#
# The roots are kept as tar files so that later runs unpack them in seconds instead of
# making them again (mmdebstrap takes about a minute and a half each).

PORTABLE_MIRROR=${PORTABLE_MIRROR:-http://deb.debian.org/debian}
PORTABLE_MOUNTS=()
PORTABLE_DIRS=()

# Exit status 77 (skip) with one line when Debian's package servers cannot be reached.
portable_require_mirror() {
  if ! python3 - "$PORTABLE_MIRROR" <<'PY'; then
import sys, urllib.request
try:
    urllib.request.urlopen(sys.argv[1] + "/dists/bookworm/InRelease", timeout=20).close()
except Exception:
    sys.exit(1)
PY
    echo "SKIP: Debian's package servers ($PORTABLE_MIRROR) cannot be reached"
    exit 77
  fi
}

# Makes TAR with mmdebstrap when it is missing or was made for other packages.
portable_make_root() {
  local tar=$1 packages=$2
  if [ -s "$tar" ] && [ "$(cat "$tar.packages" 2>/dev/null)" = "$packages" ]; then return 0; fi
  portable_require_mirror
  echo "making $(basename "$tar") with mmdebstrap${packages:+ (with $packages)}"
  rm -f "$tar" "$tar.packages" "$tar.part"
  local include=()
  [ -n "$packages" ] && include=(--include="$packages")
  # A download from the mirror fails now and then (a reset connection, a mirror in the
  # middle of its update): try again, waiting longer each time. When every try fails on
  # downloads alone, the servers cannot be used now and the test skips; any other
  # failure of mmdebstrap is a failure.
  local attempt log="$tar.log"
  for attempt in 1 2 3 4 5; do
    # Without the descriptors this shell holds (the lock's, a test runner's): mmdebstrap
    # hands a free one to scripts run by dash, which takes none above 9.
    if mmdebstrap --variant=minbase "${include[@]}" bookworm "$tar.part.tar" \
      "$PORTABLE_MIRROR" >"$log" 2>&1 </dev/null 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; then
      break
    fi
    rm -f "$tar.part.tar"
    cat "$log" >&2
    local downloads=0
    grep -Eq 'apt download failed|Failed to fetch|Hash Sum mismatch|Could not (resolve|connect)|Temporary failure|Connection (failed|timed out|reset)|apt-get update failed' "$log" &&
      downloads=1
    rm -f "$log"
    if [ "$downloads" -eq 0 ]; then
      echo "FAIL: mmdebstrap could not make $tar" >&2
      return 1
    fi
    if [ "$attempt" -eq 5 ]; then
      echo "SKIP: Debian's package servers ($PORTABLE_MIRROR) fail every download of the root just now"
      exit 77
    fi
    echo "mmdebstrap could not download (attempt $attempt of 5); trying again in $((attempt * 15)) s"
    sleep $((attempt * 15))
  done
  rm -f "$log"
  mv "$tar.part.tar" "$tar"
  printf '%s' "$packages" >"$tar.packages"
}

# Makes TAR (once) with PACKAGES, as portable_make_root does, one maker at a time across
# the tests and builds that share TAR's folder.
portable_make_cached_root() {
  local tar=$1 packages=$2
  mkdir -p "$(dirname "$tar")"
  (
    flock 9
    portable_make_root "$tar" "$packages"
  ) 9>"$(dirname "$tar")/debian-root.lock"
}

portable_make_roots() {
  local cache=$1 baseline=$2
  if [ "$(id -u)" -ne 0 ]; then
    echo "FAIL: these tests run bundles with chroot and need root" >&2
    return 1
  fi
  command -v mmdebstrap >/dev/null || { echo "FAIL: mmdebstrap is missing (scripts/setup installs it)" >&2; return 1; }
  mkdir -p "$cache"
  local windows
  windows=$(awk '$1 == "windows" {print $2}' "$baseline" | paste -sd, -)
  # One maker at a time, across tests and builds that share the cache.
  (
    flock 9
    portable_make_root "$cache/debian-root.tar" "" &&
      portable_make_root "$cache/debian-root-windows.tar" "$windows"
  ) 9>"$cache/debian-root.lock"
}

portable_enter() {
  local tar=$1 dir=$2
  mkdir -p "$dir"
  PORTABLE_DIRS+=("$dir")
  tar -xf "$tar" -C "$dir" || return 1
  mount -t proc proc "$dir/proc" || return 1
  PORTABLE_MOUNTS+=("$dir/proc")
}

portable_bind_x11() {
  local dir=$1
  mkdir -p "$dir/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix" || return 1
  PORTABLE_MOUNTS+=("$dir/tmp/.X11-unix")
}

# Unmounts in reverse order, and removes a root only when nothing is mounted in it any
# more, so that no removal ever reaches through into the host.
portable_leave() {
  local i dir
  for ((i = ${#PORTABLE_MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${PORTABLE_MOUNTS[$i]}" 2>/dev/null || umount -l "${PORTABLE_MOUNTS[$i]}" 2>/dev/null
  done
  PORTABLE_MOUNTS=()
  for dir in "${PORTABLE_DIRS[@]}"; do
    if findmnt -rn -o TARGET | grep -q "^$dir/"; then
      echo "left $dir in place: something is still mounted in it" >&2
      continue
    fi
    rm -rf "$dir"
  done
  PORTABLE_DIRS=()
}

# A check that failed: said on standard error and counted in failures, so that a test
# goes on to its other checks and ends with the count.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Makes the test's own folder, $work (installer-NAME-XXXXXX under TMPDIR), removed with
# the root's mounts when the script ends.
portable_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/installer-$1-XXXXXX") || return 1
  trap 'portable_leave; rm -rf "$work"' EXIT
}
