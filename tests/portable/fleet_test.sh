#!/usr/bin/env bash
# The fleet playbook (examples/fleet) against three clean Debian 12 roots, through
# Ansible's chroot connection:
#
#   fleet_test.sh MKINSTALLER PLAYBOOK CACHE
#
# A silent bundle for all users is built; the first play installs it on all three roots
# (each "changed"), a second play changes nothing, nor does an older bundle, a removal
# play leaves neither an object nor a receipt, and a root where the installation can
# write nothing fails while the others install. The roots are minbase with python3, which
# Ansible's modules need (cached in CACHE as debian-root-python.tar). Exits 77 (skipped)
# only when the root has to be made and Debian's package servers cannot be reached.
set -uo pipefail

mkinstaller=$1
playbook=$2
cache=$3

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=root_lib.sh
source "$here/root_lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: this test enters roots with chroot and needs root" >&2
  exit 1
fi
command -v ansible-playbook >/dev/null || { echo "FAIL: ansible is missing (scripts/setup installs it)" >&2; exit 1; }
tar=$cache/debian-root-python.tar
portable_make_cached_root "$tar" python3 || exit $?

portable_work fleet || exit 1

mkdir -p "$work/src/Tool/data" "$work/home" "$work/ansible"
# No configuration of the machine's or the user's: the defaults.
printf '[defaults]\n' >"$work/ansible.cfg"
printf 'tool\n' >"$work/src/Tool/tool.txt"
printf 'data\n' >"$work/src/Tool/data/table.txt"
"$mkinstaller" -q -o "$work/Tool.app" --silent --identifier org.example.fleet \
  --bundle-version 1.0 --item application --domain all_users "$work/src/Tool" || exit 1

inventory=$work/hosts.ini
echo "[roots]" >"$inventory"
for n in 1 2 3; do
  portable_enter "$tar" "$work/root$n" || exit 1
  echo "$work/root$n ansible_connection=community.general.chroot ansible_python_interpreter=/usr/bin/python3" >>"$inventory"
done

# Ansible keeps its own files under HOME and its temporary folders: the test's, not the
# machine's. The play's status is in $played.
run_play() {
  HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/ansible ANSIBLE_REMOTE_TMP=/tmp \
    ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG=$work/ansible.cfg \
    ansible-playbook -i "$inventory" "$playbook" -e identifier=org.example.fleet "$@" \
    >"$work/play.log" 2>&1
  played=$?
}
play() {
  run_play "$@"
  [ "$played" -eq 0 ] || { cat "$work/play.log" >&2; fail "the play ended with status $played"; }
}
# The recap of root N says changed=C and failed=F.
expect_recap() {
  local what=$1 n=$2 changed=$3 failed=$4 line
  line=$(grep -E "^$work/root$n +:" "$work/play.log")
  case $line in
    *" changed=$changed "*" failed=$failed "*) ;;
    *) fail "$what, root $n: $line"; cat "$work/play.log" >&2 ;;
  esac
}
# Every root's recap says changed=N and failed=0.
expect_changed() {
  local n
  for n in 1 2 3; do expect_recap "$1" "$n" "$2" 0; done
}

play -e bundle="$work/Tool.app"
expect_changed "first play" 1
for n in 1 2 3; do
  [ "$(cat "$work/root$n/opt/Tool/tool.txt" 2>/dev/null)" = tool ] || fail "root $n: not installed"
  [ -f "$work/root$n/var/lib/installer/receipts/org.example.fleet/receipt" ] || fail "root $n: no receipt"
done

play -e bundle="$work/Tool.app"
expect_changed "second play" 0

# An older bundle installs nothing over the newer one, and that is no failure.
"$mkinstaller" -q -o "$work/Tool-0.9.app" --silent --identifier org.example.fleet \
  --bundle-version 0.9 --item application --domain all_users "$work/src/Tool" || exit 1
play -e bundle="$work/Tool-0.9.app"
expect_changed "play of an older bundle" 0

play -e state=absent
expect_changed "removal play" 1
for n in 1 2 3; do
  [ ! -e "$work/root$n/opt/Tool" ] || fail "root $n: /opt/Tool is still there"
  [ ! -e "$work/root$n/var/lib/installer/receipts/org.example.fleet" ] || fail "root $n: the receipt is still there"
done

# A host whose installation wrote nothing (here: /opt read-only) fails, the others install.
mkdir -p "$work/root1/opt"
mount -t tmpfs -o ro,size=1m tmpfs "$work/root1/opt" || exit 1
PORTABLE_MOUNTS+=("$work/root1/opt")
run_play -e bundle="$work/Tool.app"
[ "$played" -ne 0 ] || fail "the play over a read-only /opt ended with status 0"
expect_recap "read-only /opt" 1 0 1
expect_recap "beside a read-only /opt" 2 1 0
expect_recap "beside a read-only /opt" 3 1 0
grep -q "read-only" "$work/play.log" || fail "the play's log does not say why root 1 failed"

[ "$failures" -eq 0 ] || exit 1
echo "fleet: installed, unchanged, not downgraded, removed, and a failed host told, on three roots"
