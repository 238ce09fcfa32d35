#!/usr/bin/env bash
# The README's two commands on a fresh machine of the kind keyecho is built
# on: a new Debian of this machine's release, in a chroot, with only CMake, a
# C++ compiler and make installed, and a clean clone of this checkout.
# - The build-and-run command builds the program without the test packages
#   (saying what the tests would need) and runs the dialogue on a
#   pseudo-terminal, typed at like a user would.
# - The test command installs what the tests need by itself and runs them all.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh debootstrap git python3

fail() {
  echo "fresh machine: $*" >&2
  exit 1
}

root=$(mktemp -d /tmp/keyecho-fresh-XXXXXX)
mounted=()
cleanup() {
  # The mounts go first, last made first; what stays mounted is not removed.
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$root" "$root".*.log
}
trap cleanup EXIT

. /etc/os-release
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
echo "fresh machine: Debian ${VERSION_CODENAME} from ${mirror}, with cmake, g++ and make only"
debootstrap --variant=minbase --include=cmake,g++,make,ca-certificates "${VERSION_CODENAME}" "$root" "$mirror" \
  >"$root.debootstrap.log" 2>&1 || { tail -n 30 "$root.debootstrap.log" >&2; fail "debootstrap failed"; }
rm -f "$root.debootstrap.log"
for package in libgtest-dev libvterm-dev pkg-config; do
  ! chroot "$root" dpkg-query -W "$package" >/dev/null 2>&1 || fail "the new machine has $package already"
done

git clone -q --no-local "$PWD" "$root/keyecho"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for point in dev dev/pts; do
  mount --bind "/$point" "$root/$point"
  mounted+=("$root/$point")
done
mount -t proc proc "$root/proc"
mounted+=("$root/proc")

in_chroot() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=xterm LANG=C.UTF-8 \
    chroot "$root" bash -euo pipefail -c "cd /keyecho && $1"
}

build_and_run=$(bash .ci/readme-command.sh "Build and run")
echo "fresh machine: $build_and_run"
output=$root.build-and-run.log
python3 .ci/drive-dialogue.py 900 bash -c "$(declare -f in_chroot); root='$root'; in_chroot '$build_and_run'" \
  >"$output" 2>&1 || { tail -n 40 "$output" >&2; fail "the build-and-run command failed"; }
grep -q "keyecho: the tests are left out: they need" "$output" ||
  { tail -n 40 "$output" >&2; fail "configuring without the test packages did not say what the tests need"; }
grep -q "You entered:" "$output" || { tail -n 40 "$output" >&2; fail "the dialogue did not run to its report"; }
grep -q "Which is 2 characters read" "$output" || { tail -n 40 "$output" >&2; fail "the dialogue misread 'Hi'"; }
rm -f "$output"

test_command=$(bash .ci/readme-command.sh Test)
echo "fresh machine: $test_command"
in_chroot "$test_command" >"$root.test.log" 2>&1 || { tail -n 60 "$root.test.log" >&2; fail "the test command failed"; }
grep -q "keyecho: installing what the tests need" "$root.test.log" || fail "the test command installed nothing"
tail -n 3 "$root.test.log"
rm -f "$root.test.log"
echo "fresh machine: both README commands work on a new Debian with only cmake, g++ and make"
