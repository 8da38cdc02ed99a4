#!/usr/bin/env bash
# Starts the Installer of BUNDLE (a bundle copied into PORTABLE_ROOT/opt) inside the
# clean root PORTABLE_ROOT, with an environment of nothing but what a desktop session
# would give it, plus PORTABLE_HOSTILE_ENV (NAME=VALUE words) to try foreign plugins and
# libraries on it. Becomes the Installer (exec), so that its process id stays. A single
# file NAME.run (copied into PORTABLE_ROOT/opt too) is started itself, as a user starts
# it: the process id is then its launcher's, whose child the Installer is.
#
#   launch_in_root.sh BUNDLE
set -u
bundle=$1
name=$(basename "$bundle")
program=$name/Contents/MacOS/Installer
case $name in *.run) program=$name ;; esac
read -ra hostile <<<"${PORTABLE_HOSTILE_ENV:-}"
exec chroot "$PORTABLE_ROOT" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
  HOME=/home/tester TMPDIR=/tmp INSTALLER_ROOT=/target XDG_RUNTIME_DIR=/tmp/runtime \
  ${DISPLAY:+DISPLAY=$DISPLAY} "${hostile[@]}" "/opt/$program"
