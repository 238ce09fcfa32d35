#!/usr/bin/env bash
# cpack makes the Debian package and the .tar.gz of an installation to /usr.
# The .deb holds what it should and installs on this machine with dpkg -i;
# installed, the program runs, man finds its page, and a C program built with
# a plain `cc $(pkg-config --cflags --libs keyecho)` and the CMake consumer
# found through the system's directories read keys on a pseudo-terminal. Then
# dpkg -r removes it and nothing of it is left. The .tar.gz holds the same
# files and serves a C program where it is unpacked.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh cmake g++ make dpkg-dev man-db pkgconf bsdutils

fail() {
  echo "package: $*" >&2
  exit 1
}

# check_probe PROBE: the probe without a terminal and on a pseudo-terminal.
source .ci/check-probe.sh

if dpkg-query -W -f='${Status}' keyecho 2>/dev/null | grep -q ' installed$'; then
  fail "a keyecho package is installed on this machine already; remove it first (dpkg -r keyecho)"
fi

work=$(mktemp -d)
installed=0
cleanup() {
  # A failed check leaves the machine as it found it.
  if [ "$installed" = 1 ]; then dpkg -r keyecho >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

build=$work/build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEYECHO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j2 >/dev/null
(cd "$build" && cpack >/dev/null) || fail "cpack failed"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb=$build/keyecho_${version}_$(dpkg --print-architecture).deb
tarball=$build/keyecho-$version-Linux.tar.gz
[ -f "$deb" ] || fail "no $deb"
[ -f "$tarball" ] || fail "no $tarball"

# What the packages hold, and nothing else.
files=(
  bin/keyecho
  include/keyecho/console.h
  "lib/$multiarch/cmake/keyecho/keyechoConfig.cmake"
  "lib/$multiarch/cmake/keyecho/keyechoConfigVersion.cmake"
  "lib/$multiarch/cmake/keyecho/keyechoTargets-release.cmake"
  "lib/$multiarch/cmake/keyecho/keyechoTargets.cmake"
  "lib/$multiarch/libkeyecho.a"
  "lib/$multiarch/pkgconfig/keyecho.pc"
  share/doc/keyecho/copyright
  share/man/man1/keyecho.1
)
expected=$(printf '/usr/%s\n' "${files[@]}" | sort)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort)
[ "$expected" = "$actual" ] || fail "the .deb's files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
expected=$(printf "keyecho-$version-Linux/%s\n" "${files[@]}" | sort)
actual=$(tar -tzf "$tarball" | grep -v '/$' | sort)
[ "$expected" = "$actual" ] || fail "the .tar.gz's files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

# The licence: Debian's copyright file carries LICENSE's text, and keyecho.pc
# names it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/keyecho/copyright >"$work/copyright"
grep -qx 'License: MIT' "$work/copyright" || fail "the .deb's copyright file names no MIT licence"
sed -n 's/^ //p' "$work/copyright" | sed 's/^\.$//' | diff -q - LICENSE >/dev/null ||
  fail "the .deb's copyright file does not hold LICENSE's text"

# Its control fields: the name and version, and what dpkg-shlibdeps found
# the program needs: the C library when it is linked with it, nothing when it
# is linked statically (as it is where the toolchain can).
[ "$(dpkg-deb -f "$deb" Package)" = keyecho ] || fail "the package is not called keyecho"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
if readelf -d "$build/keyecho" | grep -q NEEDED; then
  [[ "$depends" == *libc6* ]] || fail "the package does not depend on libc6: $depends"
else
  [ -z "$depends" ] || fail "the program is linked statically, yet the package depends on: $depends"
fi

# The .tar.gz, unpacked anywhere: its keyecho.pc points where it is.
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
export PKG_CONFIG_PATH=$work/unpacked/keyecho-$version-Linux/lib/$multiarch/pkgconfig
# shellcheck disable=SC2046 # the flags are separate words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/probe-pc-tarball" tests/consumer/key_probe_c.c \
  $(pkg-config --cflags --libs keyecho) || fail "cc with the unpacked .tar.gz's keyecho.pc failed"
unset PKG_CONFIG_PATH
check_probe "$work/probe-pc-tarball"

# Installed. A system whose dpkg leaves manual pages and documents out would
# leave these out too; they are asked for by name.
installed=1
dpkg -i --path-include='/usr/share/man/man1/keyecho.1*' --path-include='/usr/share/doc/keyecho/*' "$deb" >/dev/null ||
  fail "dpkg -i failed"
[ "$(command -v keyecho)" = /usr/bin/keyecho ] || fail "keyecho is not /usr/bin/keyecho on the PATH"
[ "$(keyecho --version)" = "keyecho $version" ] || fail "keyecho --version printed: $(keyecho --version)"
page=$(man -w keyecho) || fail "man -w keyecho finds no page"
[ "$page" = /usr/share/man/man1/keyecho.1 ] || fail "man -w keyecho found $page"

# A C program built against it with pkg-config alone.
[ "$(pkg-config --modversion keyecho)" = "$version" ] || fail "pkg-config finds no keyecho $version"
grep -qx 'License: MIT' "/usr/lib/$multiarch/pkgconfig/keyecho.pc" || fail "keyecho.pc names no licence"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/probe-pc-deb" tests/consumer/key_probe_c.c \
  $(pkg-config --cflags --libs keyecho) || fail "cc with pkg-config against the package failed"
check_probe "$work/probe-pc-deb"

# The CMake consumer, finding the package in the system's directories.
consumer=$work/consumer
cmake -S tests/consumer -B "$consumer" >/dev/null
found=$(sed -n 's/^keyecho_DIR:PATH=//p' "$consumer/CMakeCache.txt")
[ "$found" = "/usr/lib/$multiarch/cmake/keyecho" ] || fail "the CMake consumer found keyecho in '$found'"
cmake --build "$consumer" >/dev/null
check_probe "$consumer/key_probe"
check_probe "$consumer/key_probe_c"
# And a project of C alone, linked by the C compiler.
cmake -S tests/consumer -B "$consumer-c" -DKEYECHO_CONSUMER_C_ONLY=ON >/dev/null
cmake --build "$consumer-c" >/dev/null
check_probe "$consumer-c/key_probe_c"

# Removed: no file of the package left, nor the directories of its own.
dpkg -r keyecho >/dev/null || fail "dpkg -r failed"
installed=0
if dpkg-query -W -f='${Status}' keyecho 2>/dev/null | grep -qv '^unknown\|not-installed'; then
  fail "after dpkg -r the package is still known: $(dpkg-query -W -f='${Status}' keyecho)"
fi
for path in "${files[@]/#//usr/}" /usr/include/keyecho "/usr/lib/$multiarch/cmake/keyecho" /usr/share/doc/keyecho; do
  [ ! -e "$path" ] || fail "$path is left after dpkg -r"
done
! man -w keyecho >/dev/null 2>&1 || fail "man still finds a keyecho page after dpkg -r"

echo "package: the .deb and the .tar.gz hold the program, manual page, library, header, CMake package and keyecho.pc;" \
  "the .deb installs, serves a C program and a CMake project, and removes cleanly"
