#!/usr/bin/env bash
# The benchmark still builds and still drives both programs to the end. Its
# figures are not judged here: --quick uses counts too small to mean much, and
# the step fails only if a program could not be driven through the run.
# strace counts the system calls per key of a burst (where this machine lets
# a process trace its child; the benchmark says so when it does not).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash .ci/ensure-packages.sh strace
cmake -S . -B build-bench -DKEYECHO_BUILD_TESTS=OFF -DKEYECHO_BUILD_BENCHMARKS=ON
cmake --build build-bench -j2 --target keyecho_bench
build-bench/bench/keyecho_bench --quick
