#!/usr/bin/env bash
# Rights asked for by a normal user of a clean Debian 12 machine (a root of minbase, the
# baseline packages of windows, sudo, pkexec, polkitd and D-Bus, made by mmdebstrap):
#
#   rights_test.sh MKINSTALLER BASELINE CACHE
#
# A package of an application for all users (into /opt, which is not there yet) and one
# for the user's own Applications folder:
# - silent: nothing written, the cause said on one line, status 0;
# - the terminal way in tmux: the check finds /opt for root only and says so once, the
#   user goes on through the real sudo and types the password; installed, /opt made and
#   root's, the user's items and everything else in their home the user's;
# - the windows on Xvfb, a user whom a polkit rule lets run programs as root: asked to
#   go on as administrator, pkexec (polkitd on the root's own system bus) runs the same
#   Installer, whose window begins with the installation and ends on the finish page;
# - the windows of a user for whom no polkit agent answers: the alert with the command
#   to type follows, and nothing is installed.
# Exits 77 (skipped) only when the root has to be made and Debian's package servers
# cannot be reached.
set -uo pipefail

mkinstaller=$1
baseline=$2
cache=$3

here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "FAIL: this test runs bundles with chroot and needs root" >&2; exit 1; }
# shellcheck source=root_lib.sh
source "$here/root_lib.sh"
# shellcheck source=../e2e/drive_lib.sh
source "$here/../e2e/drive_lib.sh"

packages="$(awk '$1 == "windows" {print $2}' "$baseline" | paste -sd, -),sudo,pkexec,polkitd,dbus"
tar="$cache/debian-root-rights.tar"
portable_make_cached_root "$tar" "$packages" || exit $?

portable_work rights || exit 1
root="$work/root"
tmux_socket="installer-rights-$$"
daemons=()
runs=()
cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null
  local pid
  # A run that hangs is ended with what it started, before the root's mounts go.
  for pid in "${runs[@]}"; do pkill -KILL -P "$(pgrep -P "$pid" | head -1)" 2>/dev/null; done
  for pid in "${runs[@]}"; do pkill -KILL -P "$pid" 2>/dev/null; done
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 0.2
  drive_stop_xvfb
  portable_leave
  rm -rf "$work"
}
trap cleanup EXIT

# The package: a tool for all users, a folder of the user's own.
mkdir -p "$work/src/Tool" "$work/src/Mine"
echo tool >"$work/src/Tool/tool.txt"
echo mine >"$work/src/Mine/mine.txt"
echo "Read me." >"$work/src/ReadMe.txt"
"$mkinstaller" -q -o "$work/Rights.app" --bundle-version 1.0 --readme "$work/src/ReadMe.txt" \
  --item application --domain all_users "$work/src/Tool" \
  --item application --domain current_user "$work/src/Mine" 2>/dev/null || exit 1
"$mkinstaller" -q -o "$work/Silent.app" --bundle-version 1.0 --silent \
  --item application --domain all_users "$work/src/Tool" \
  --item application --domain current_user "$work/src/Mine" 2>/dev/null || exit 1

portable_enter "$tar" "$root" || exit 1
# sudo reads the password from the terminal: the pseudo-terminals of the host, where
# tmux makes them.
mount --bind /dev/pts "$root/dev/pts" || exit 1
PORTABLE_MOUNTS+=("$root/dev/pts")
cp -a "$work/Rights.app" "$work/Silent.app" "$root/srv/"
rmdir "$root/opt" || exit 1
installer=/srv/Rights.app/Contents/MacOS/Installer
password='a pass word'
for user in tester stranger; do
  chroot "$root" useradd --create-home --shell /bin/bash "$user" || exit 1
  echo "$user:$password" | chroot "$root" chpasswd || exit 1
done
echo 'tester ALL=(ALL:ALL) ALL' >"$root/etc/sudoers.d/tester"
chmod 440 "$root/etc/sudoers.d/tester"
ids() { echo "$(chroot "$root" id -u "$1"):$(chroot "$root" id -g "$1")"; }

# Runs the Installer in the root as USER, with the environment of a session and ARGS,
# in the background; its exit status lands in $work/status-USER.
start_as() {
  local user=$1
  shift
  rm -f "$work/status-$user"
  (
    chroot --userspec="$(ids "$user")" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
      HOME="/home/$user" LANG=C.UTF-8 TERM=xterm ${DISPLAY:+DISPLAY=$DISPLAY} "$installer" "$@" \
      >"$work/out-$user" 2>&1 </dev/null
    echo $? >"$work/status-$user"
  ) &
  started=$!
  runs+=("$started")
}

# Waits for the file of a run's exit status and prints the status.
status_of() {
  local deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ ! -s "$work/status-$1" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  cat "$work/status-$1" 2>/dev/null || echo "none (still running)"
}

# What was installed: the tool in /opt as root's, the user's folder and the whole home
# as the user's.
expect_installed() {
  local what=$1
  [ "$(cat "$root/opt/Tool/tool.txt" 2>/dev/null)" = tool ] || fail "$what: the tool is not in /opt"
  [ "$(stat -c %u "$root/opt" "$root/opt/Tool" "$root/opt/Tool/tool.txt" | sort -u)" = 0 ] ||
    fail "$what: /opt or the tool is not root's"
  [ "$(cat "$root/home/tester/Applications/Mine/mine.txt" 2>/dev/null)" = mine ] ||
    fail "$what: the user's folder is not in their Applications folder"
  local strangers
  strangers=$(find "$root/home/tester" ! -uid "$(chroot "$root" id -u tester)")
  [ -z "$strangers" ] || fail "$what: not the user's, in their home: $strangers"
}
uninstall() {
  rm -rf "$root/opt" "$root/home/tester/Applications" "$root/home/tester/.local"
}

echo "== silent, without rights =="
chroot --userspec="$(ids tester)" "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester \
  LANG=C.UTF-8 /srv/Silent.app/Contents/MacOS/Installer >"$work/out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "silent without rights: status $status"
[ "$(cat "$work/out")" = "Installer: needs administrator rights to write /opt: run it with sudo" ] ||
  fail "silent without rights said: $(cat "$work/out")"
[ ! -e "$root/opt" ] && [ ! -e "$root/home/tester/Applications" ] &&
  [ ! -e "$root/home/tester/.local" ] || fail "silent without rights wrote something"

echo "== the terminal way, through sudo with the password typed =="
tmux -L "$tmux_socket" new-session -d -x 120 -y 40 \
  "chroot --userspec=$(ids tester) $root /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester \
LANG=C.UTF-8 TERM=xterm $installer --terminal; echo \"status \$?\"; sleep 600"
# Waits until the terminal shows TEXT.
pane_shows() {
  local deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    tmux -L "$tmux_socket" capture-pane -p -S -100 | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the terminal never showed '$1':"
  tmux -L "$tmux_socket" capture-pane -p -S -100 | grep -v '^$' >&2
  return 1
}
keys() { tmux -L "$tmux_socket" send-keys "$@"; }
if pane_shows "Continue [Return]"; then
  keys Enter
  pane_shows "Continue [Return]" && keys Enter
  pane_shows "needs administrator rights to write /opt" &&
    pane_shows "Use sudo [s]" && keys s &&
    pane_shows "password for tester" && keys "$password" Enter &&
    pane_shows "status 1"
fi
[ "$(tmux -L "$tmux_socket" capture-pane -p -S -100 | grep -c 'needs administrator rights')" -eq 1 ] ||
  fail "the cause was not said once"
expect_installed "through sudo"
tmux -L "$tmux_socket" kill-server 2>/dev/null
uninstall

echo "== the windows, through pkexec and polkitd =="
mkdir -p "$root/run/dbus"
bus=$(chroot "$root" dbus-daemon --system --fork --print-pid) || exit 1
daemons+=("$bus")
# Programs as root for tester, without a password; nobody else has a rule or an agent.
cat >"$root/etc/polkit-1/rules.d/50-tester.rules" <<'EOF'
polkit.addRule(function(action, subject) {
  if (action.id == "org.freedesktop.policykit.exec" && subject.user == "tester") {
    return polkit.Result.YES;
  }
});
EOF
chroot "$root" /usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
daemons+=("$!")
deadline=$((SECONDS + DRIVE_TIMEOUT))
until chroot --userspec="$(ids tester)" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
  pkexec --disable-internal-agent /bin/true 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || { fail "pkexec never answered: $(cat "$work/polkitd.log")"; break; }
  sleep 0.2
done

drive_start_xvfb || exit 1
portable_bind_x11 "$root" || exit 1

# Through the splash, then Continue on the read-me into the installation, which runs the
# check first. Prints the wizard's id.
to_the_check() {
  local splash wizard
  splash=$(drive_wait_window "$started" 340 332) || return 1
  drive_key "$splash" Return
  wizard=$(drive_wait_window "$started" 560 344) || return 1
  drive_key "$wizard" Return
  echo "$wizard"
}
# The alert of process PID that is not its wizard, once there is one.
alert_of() {
  local deadline=$((SECONDS + DRIVE_TIMEOUT)) w
  while [ "$SECONDS" -lt "$deadline" ]; do
    for w in $(drive_windows_of "$1"); do
      [ "$w" = "$2" ] || { echo "$w"; return 0; }
    done
    sleep 0.05
  done
  drive_fail "no alert of process $1"
}

start_as tester
if wizard=$(to_the_check); then
  question=$(alert_of "$started" "$wizard") && drive_key "$question" Return
  # pkexec becomes the Installer with rights: its window is the installation, then the
  # finish page, where Return closes it.
  elevated=
  deadline=$((SECONDS + DRIVE_TIMEOUT))
  while [ -z "$elevated" ] && [ "$SECONDS" -lt "$deadline" ]; do
    elevated=$(pgrep -u 0 -f -- "^$installer --windows --installing" | head -1)
    sleep 0.05
  done
  if [ -n "$elevated" ]; then
    grep -qx "$(chroot "$root" id -u tester)" <(tr '\0' '\n' <"/proc/$elevated/environ" |
      sed -n 's/^PKEXEC_UID=//p') || fail "the run with rights does not name the user"
    finish=$(drive_wait_window "$elevated" 560 344) && {
      sleep 0.5
      drive_key "$finish" Return
    }
  else
    fail "pkexec did not run the Installer as root: $(cat "$work/out-tester")"
  fi
fi
expect_installed "through pkexec"
[ "$(status_of tester)" = 1 ] || fail "status $(status_of tester) after pkexec: $(cat "$work/out-tester")"
uninstall

echo "== the windows, where no polkit agent answers =="
start_as stranger
if wizard=$(to_the_check); then
  app=$(pgrep -P "$started" | head -1)
  question=$(alert_of "$started" "$wizard") && asked=$(drive_size_of "$question")
  drive_key "$question" Return
  drive_wait_gone "$question" "$app"
  # pkexec finds no agent: the wizard comes back with the alert of the causes and the
  # command, a larger one than the question.
  if told=$(alert_of "$started" "$wizard"); then
    [ "$(drive_size_of "$told")" != "$asked" ] || fail "the question came again, not the command"
    drive_key "$told" Return
    drive_wait_gone "$told" "$app"
  else
    fail "no alert with the command after pkexec found no agent"
  fi
  drive_key "$wizard" ctrl+q
  question=$(alert_of "$started" "$wizard") && drive_key "$question" Return
fi
[ "$(status_of stranger)" = 1 ] || fail "status $(status_of stranger) without an agent"
[ ! -e "$root/opt" ] && [ ! -e "$root/home/stranger/Applications" ] &&
  [ ! -e "$root/home/stranger/.local" ] || fail "something was installed without rights"

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
