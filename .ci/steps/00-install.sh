#!/usr/bin/env bash
# Debian packages the build, the tests and the checks need.
set -euo pipefail
bash .ci/ensure-packages.sh cmake g++ make libgtest-dev pkg-config libvterm-dev
