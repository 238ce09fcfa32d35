#!/usr/bin/env bash
# cmake --install puts the program, its manual page and the key-input package
# in a prefix; a separate project (tests/consumer) finds the package there,
# links keyecho::console and runs: without a terminal it must get no key and
# no waiting key at once, and on a pseudo-terminal the codes of a key typed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install: $*" >&2
  exit 1
}

cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DKEYECHO_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cmake --install "$work/build" --prefix "$prefix"

# What is installed, and nothing else: no internal header is needed by users.
expected=$(printf '%s\n' \
  bin/keyecho \
  include/keyecho/console.h \
  LIBDIR/cmake/keyecho/keyechoConfig.cmake \
  LIBDIR/cmake/keyecho/keyechoConfigVersion.cmake \
  LIBDIR/cmake/keyecho/keyechoTargets-release.cmake \
  LIBDIR/cmake/keyecho/keyechoTargets.cmake \
  LIBDIR/libkeyecho_console.a \
  LIBDIR/libkeyecho_key_logic.a \
  share/man/man1/keyecho.1 | sort)
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$work/build/CMakeCache.txt")
[ -n "$libdir" ] || fail "no CMAKE_INSTALL_LIBDIR in the build's cache"
actual=$(cd "$prefix" && find . -type f | sed -e 's|^\./||' -e "s|^$libdir/|LIBDIR/|" | sort)
[ "$expected" = "$actual" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

# The installed program, with no terminal at all: status 1 and a message.
status=0
err=$(setsid -w "$prefix/bin/keyecho" </dev/null 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "keyecho without a terminal exited with $status, not 1"
[ "$err" = "keyecho: no console to read keys from" ] || fail "keyecho without a terminal said: $err"

# The consumer, built against the installed package only.
cmake -S tests/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
found=$(sed -n 's/^keyecho_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[ "$found" = "$prefix/$libdir/cmake/keyecho" ] || fail "the consumer found keyecho in '$found', not in $prefix"
cmake --build "$work/consumer" >/dev/null
probe=$work/consumer/key_probe

# No controlling terminal: key_waiting() 0, and read_key() -1 at once.
out=$(timeout 10 setsid -w "$probe" 2 </dev/null) || fail "key_probe without a terminal failed or hung"
expected=$'key_waiting 0\nread_key -1\nkey_waiting 0'
[ "$out" = "$expected" ] || fail "key_probe without a terminal printed:"$'\n'"$out"

# On a pseudo-terminal: the Up key's sequence gives 224 and then 72, with the
# second code waiting in between, and the next key comes after them. (The
# keys may reach the terminal before the probe does, so what is waiting
# before the first read, and after the last, is left open.)
bash .ci/ensure-packages.sh bsdutils
out=$(printf '\033[Ax' | timeout 20 script -qec "$probe 3" /dev/null | tr -d '\r') ||
  fail "key_probe on a pseudo-terminal failed or hung"
codes=$(grep -oE '(read_key|key_waiting) -?[0-9]+' <<<"$out" | sed -n 2,6p | tr '\n' ' ')
[ "$codes" = "read_key 224 key_waiting 1 read_key 72 key_waiting 1 read_key 120 " ] ||
  fail "key_probe on a pseudo-terminal printed:"$'\n'"$out"

echo "install: program, manual page and package installed; the consumer links and reads keys"
