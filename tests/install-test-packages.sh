#!/usr/bin/env bash
# Makes sure what keyecho's tests need is installed: on Debian and Ubuntu it
# installs the missing packages when run as root, and otherwise stops at once
# naming them. Elsewhere it names what to install and leaves it to CMake to
# find them.
# Usage: bash tests/install-test-packages.sh
set -euo pipefail

# What the build and the tests need, as Debian packages: the compiler and
# CMake to build, GoogleTest, and libvterm (found through pkg-config), which
# the end-to-end tests judge the screen with.
packages=(cmake g++ make libgtest-dev libvterm-dev pkg-config)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "keyecho: not a Debian system; the tests need CMake, a C++20 compiler, GoogleTest," \
    "pkg-config and libvterm, installed with this system's own packages." >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "${package}" 2>/dev/null || true)
  [ "${status}" = installed ] || missing+=("${package}")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "keyecho: the tests need these packages, not installed: ${missing[*]}" >&2
  echo "keyecho: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "keyecho: installing what the tests need: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
