#!/usr/bin/env bash
# Builds the benchmark with an earlier version's library beside this one's,
# for its row of the byte read against that version's:
#
#   bench/previous-version.sh [REV [BUILD_DIR]]
#
# REV (by default c07c1dc, the last version before key events) is exported
# from git into BUILD_DIR/previous-source (by default build-previous); this
# tree's benchmark is configured there with KEYECHO_BENCH_PREVIOUS_SOURCE
# naming it, and built. Then run, a few times:
#
#   BUILD_DIR/bench/keyecho_bench --events
set -euo pipefail
rev=${1:-c07c1dc}
cd "$(dirname "$0")/.."
build=${2:-build-previous}
source_dir=$(realpath -m "$build/previous-source")
commit=$(git rev-parse --short "$rev^{commit}")

# A fresh export each time: the tree is exactly that commit's.
rm -rf "$source_dir"
mkdir -p "$source_dir"
git archive "$commit" | tar -x -C "$source_dir"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEYECHO_BUILD_TESTS=OFF -DKEYECHO_BUILD_BENCHMARKS=ON \
  -DKEYECHO_BENCH_PREVIOUS_SOURCE="$source_dir" -DKEYECHO_BENCH_PREVIOUS_VERSION="$commit"
cmake --build "$build" -j2 --target keyecho_bench
echo "built: $build/bench/keyecho_bench --events (the byte read against $commit's)"
