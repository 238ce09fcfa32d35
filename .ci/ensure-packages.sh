#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet.
# Usage: bash .ci/ensure-packages.sh PACKAGE...
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg -s "${package}" >/dev/null 2>&1 || missing+=("${package}")
done
[ "${#missing[@]}" -eq 0 ] && exit 0
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
