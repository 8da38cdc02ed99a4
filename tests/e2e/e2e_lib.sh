# What the end-to-end scripts share: skipping when a tool is missing, counting failed
# checks, the folders of a run's own, and the example bundle. Meant to be sourced by
# bash scripts; it sets failures to 0.

# Exits 77 (skipped) unless every TOOL is a command (or an executable path).
e2e_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/setup installs it)"
      exit 77
    fi
  done
}

failures=0
# Tells a failed check on standard error and counts it.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the script: status 1 after a failed check, 0 otherwise.
e2e_finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "all passed"
  exit 0
}

# Makes DIR/home, DIR/tmp, DIR/root and DIR/runtime (mode 700) and points HOME, TMPDIR,
# INSTALLER_ROOT and XDG_RUNTIME_DIR at them, so that nothing of a run reaches the real
# home folder or /.
e2e_private_folders() {
  local dir=$1
  mkdir -p "$dir/home" "$dir/tmp" "$dir/root" || return 1
  mkdir -m 700 "$dir/runtime" || return 1
  export HOME="$dir/home" TMPDIR="$dir/tmp" INSTALLER_ROOT="$dir/root" \
    XDG_RUNTIME_DIR="$dir/runtime"
}

# Lays the example sources out in WORK/src (EXAMPLES/make-example) and builds from them
# with MKINSTALLER the interactive bundle BUNDLE of every page: a read-me, a license, a
# splash picture, OPTIONS, and the screen saver for the current user.
e2e_example_bundle() {
  local mkinstaller=$1 examples=$2 work=$3 bundle=$4
  shift 4
  python3 "$examples/make-example" "$work/src" >/dev/null || return 1
  "$mkinstaller" -q -o "$bundle" --steps all --readme "$work/src/ReadMe.txt" \
    --license "$work/src/License.txt" --splash "$work/src/splash.png" "$@" \
    --item screensaver --domain current_user "$work/src/Example.saver"
}
