#!/usr/bin/env bash
# cmake --install puts the program, its manual page and the key-input library
# (with its CMake package and keyecho.pc) in a prefix, once built static and
# once shared (BUILD_SHARED_LIBS=ON), each in a prefix of its own. Programs of
# another project then use each installed copy the ways a consumer would: the
# CMake project in tests/consumer (a C++ and a C program), and the C program
# built by a plain `cc $(pkg-config --cflags --libs keyecho)`. The same CMake
# project then takes keyecho in from the sources, by add_subdirectory() and by
# FetchContent, where keyecho must build its library and nothing else, add
# nothing to the host's ctest and leave the host's settings as they were.
# Without a terminal each program must get no key and no waiting key at once;
# on a pseudo-terminal, the codes of the keys typed.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh bsdutils pkgconf binutils gcc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "install: $*" >&2
  exit 1
}

# check_probe PROBE: the probe without a terminal and on a pseudo-terminal.
source .ci/check-probe.sh

# check_consumer DIR: checks the probes tests/consumer built in DIR (the C
# one alone in a project of C alone).
check_consumer() {
  if [ -e "$1/key_probe" ]; then check_probe "$1/key_probe"; fi
  check_probe "$1/key_probe_c"
}

for kind in static shared; do
  build=$work/build-$kind
  prefix=$work/prefix-$kind
  shared=OFF
  [ "$kind" = shared ] && shared=ON
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEYECHO_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=$shared >/dev/null
  cmake --build "$build" -j2 >/dev/null
  cmake --install "$build" --prefix "$prefix" >/dev/null
  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
  [ -n "$libdir" ] || fail "no CMAKE_INSTALL_LIBDIR in the build's cache"

  # What is installed, and nothing else: no internal header or library.
  if [ "$kind" = static ]; then
    libraries=(LIBDIR/libkeyecho.a)
  else
    libraries=(LIBDIR/libkeyecho.so LIBDIR/libkeyecho.so.1 LIBDIR/libkeyecho.so.1.0.0)
  fi
  expected=$(printf '%s\n' \
    bin/keyecho \
    include/keyecho/console.h \
    LIBDIR/cmake/keyecho/keyechoConfig.cmake \
    LIBDIR/cmake/keyecho/keyechoConfigVersion.cmake \
    LIBDIR/cmake/keyecho/keyechoTargets-release.cmake \
    LIBDIR/cmake/keyecho/keyechoTargets.cmake \
    LIBDIR/pkgconfig/keyecho.pc \
    "${libraries[@]}" \
    share/doc/keyecho/copyright \
    share/man/man1/keyecho.1 | sort)
  actual=$(cd "$prefix" && find . -type f -o -type l | sed -e 's|^\./||' -e "s|^$libdir/|LIBDIR/|" | sort)
  [ "$expected" = "$actual" ] ||
    fail "$kind: installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

  # The installed program, with no terminal at all: status 1 and a message.
  # It links the key input statically whatever the library's kind.
  status=0
  err=$(setsid -w "$prefix/bin/keyecho" </dev/null 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "$kind: keyecho without a terminal exited with $status, not 1"
  [ "$err" = "keyecho: no console to read keys from" ] || fail "$kind: keyecho without a terminal said: $err"
  [[ "$(readelf -d "$prefix/bin/keyecho")" != *libkeyecho* ]] || fail "$kind: keyecho links libkeyecho dynamically"

  if [ "$kind" = shared ]; then
    soname=$(readelf -d "$prefix/$libdir/libkeyecho.so.1.0.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = libkeyecho.so.1 ] || fail "shared: SONAME is '$soname', not libkeyecho.so.1"
    # Only the functions of keyecho/console.h are exported.
    exported=$(nm -D --defined-only "$prefix/$libdir/libkeyecho.so.1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort | tr '\n' ' ')
    declared=$(sed -n 's/^KEYECHO_API .*\(keyecho_[a-z_]*\)(.*/\1/p' include/keyecho/console.h | sort | tr '\n' ' ')
    [ "$exported" = "$declared" ] ||
      fail "shared: exports ${exported}where the header declares $declared"
  fi

  # The CMake consumer (C++ and C), built against the installed package only.
  consumer=$work/consumer-$kind
  cmake -S tests/consumer -B "$consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  found=$(sed -n 's/^keyecho_DIR:PATH=//p' "$consumer/CMakeCache.txt")
  [ "$found" = "$prefix/$libdir/cmake/keyecho" ] || fail "$kind: the consumer found keyecho in '$found', not in $prefix"
  cmake --build "$consumer" >/dev/null
  check_consumer "$consumer"
  # A project of C alone, linked by the C compiler: the C++ runtime comes
  # with keyecho::console.
  cmake -S tests/consumer -B "$consumer-c" -DCMAKE_PREFIX_PATH="$prefix" -DKEYECHO_CONSUMER_C_ONLY=ON >/dev/null
  cmake --build "$consumer-c" >/dev/null
  check_consumer "$consumer-c"

  # The C program built with a plain C compiler and pkg-config only. Static:
  # the plain --libs carries the C++ runtime, and so does --static.
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  [ "$(pkg-config --modversion keyecho)" = 1.0.0 ] || fail "$kind: pkg-config finds no keyecho 1.0.0"
  # shellcheck disable=SC2046 # the flags are separate words
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/probe-pc-$kind" tests/consumer/key_probe_c.c \
    $(pkg-config --cflags --libs keyecho) || fail "$kind: cc with pkg-config --libs failed"
  if [ "$kind" = static ]; then
    # shellcheck disable=SC2046
    cc -std=c99 -o "$work/probe-pc-static-flag" tests/consumer/key_probe_c.c \
      $(pkg-config --static --cflags --libs keyecho) || fail "static: cc with pkg-config --static failed"
    [[ "$(readelf -d "$work/probe-pc-static")" != *libkeyecho* ]] || fail "static: the probe needs a libkeyecho at run time"
    check_probe "$work/probe-pc-static"
    check_probe "$work/probe-pc-static-flag"
  else
    [[ "$(readelf -d "$work/probe-pc-shared")" == *"(NEEDED)"*"[libkeyecho.so.1]"* ]] ||
      fail "shared: the probe does not need libkeyecho.so.1"
    export LD_LIBRARY_PATH=$prefix/$libdir
    check_probe "$work/probe-pc-shared"
    unset LD_LIBRARY_PATH
  fi
  unset PKG_CONFIG_PATH
  echo "install ($kind): program, manual page, library, CMake package and keyecho.pc installed; the consumers link and read keys"
done

# The host's own settings, from its cache: what keyecho, taken in from the
# sources, must not change (entries of keyecho's own and those naming where
# things are are left out).
host_settings() {
  grep -E '^[A-Za-z_][A-Za-z0-9_]*(-ADVANCED)?:(BOOL|STRING|FILEPATH|PATH)=' "$1/CMakeCache.txt" |
    grep -viE '^(keyecho|fetchcontent)|^CMAKE_(INSTALL|PROJECT|CACHEFILE|HOME)_' | sort
}
# The settings a host has without keyecho's sources in its build: the
# package-way consumer, configured the same way.
reference=$work/consumer-reference
cmake -S tests/consumer -B "$reference" -DCMAKE_PREFIX_PATH="$work/prefix-static" >/dev/null
reference_settings=$(host_settings "$reference")

for way in subdirectory fetchcontent; do
  consumer=$work/consumer-$way
  # The time taken, as the wall clock and as processor time (user and
  # system, which depends less on what else the machine is doing).
  TIMEFORMAT='%R %U %S'
  {
    time {
      cmake -S tests/consumer -B "$consumer" -DKEYECHO_CONSUMER_WAY=$way -DKEYECHO_SOURCE="$PWD" >/dev/null 2>&3
      cmake --build "$consumer" -j2 >/dev/null 2>&3
    }
  } 3>&2 2>"$work/time-$way"
  read -r wall_s user_s system_s <"$work/time-$way"
  check_consumer "$consumer"

  # The host's ctest holds the host's test and nothing of keyecho's.
  tests=$(ctest --test-dir "$consumer" -N | sed -n 's/^ *Test *#[0-9]*: //p')
  [ "$tests" = consumer_key_waiting ] || fail "$way: the host's ctest lists:"$'\n'"$tests"
  # keyecho's part of the build made the library and no program of its own.
  keyecho_build=$consumer/keyecho
  [ "$way" = fetchcontent ] && keyecho_build=$consumer/_deps/keyecho-build
  [ -f "$keyecho_build/libkeyecho.a" ] || fail "$way: no libkeyecho.a in $keyecho_build"
  programs=$(find "$keyecho_build" -type f -perm -u+x ! -path '*/CMakeFiles/*')
  [ -z "$programs" ] || fail "$way: keyecho built programs in the host's build:"$'\n'"$programs"
  settings=$(host_settings "$consumer")
  [ "$settings" = "$reference_settings" ] ||
    fail "$way: keyecho changed the host's settings:"$'\n'"$(diff <(echo "$reference_settings") <(echo "$settings"))"
  echo "install ($way): the host configured and built in $wall_s s ($(awk "BEGIN { print $user_s + $system_s }") s of" \
    "processor time); its ctest has its own test only"

  cmake -S tests/consumer -B "$consumer-c" -DKEYECHO_CONSUMER_WAY=$way -DKEYECHO_SOURCE="$PWD" \
    -DKEYECHO_CONSUMER_C_ONLY=ON >/dev/null
  cmake --build "$consumer-c" -j2 >/dev/null
  check_consumer "$consumer-c"
done

# Asked for, keyecho's tests join a host's build (configured only: the
# targets are there).
consumer=$work/consumer-with-tests
cmake -S tests/consumer -B "$consumer" -DKEYECHO_CONSUMER_WAY=fetchcontent -DKEYECHO_SOURCE="$PWD" \
  -DKEYECHO_BUILD_TESTS=ON >/dev/null
targets=$(cmake --build "$consumer" --target help)
grep -q keyecho_unit_tests <<<"$targets" || fail "KEYECHO_BUILD_TESTS=ON gave the host no keyecho_unit_tests"
echo "install: keyecho taken in by add_subdirectory() and FetchContent builds its library only, and its tests when asked"
