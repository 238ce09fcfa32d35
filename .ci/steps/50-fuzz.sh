#!/usr/bin/env bash
# The libFuzzer targets in fuzz/, built with clang into build-fuzz, each run
# for a bounded time (60 s unless KEYECHO_FUZZ_SECONDS says otherwise) from a
# copy of its committed corpus, so the repository is not changed. They run
# side by side. Prints each target's executions per second; a crash, a
# broken invariant, a leak, a hang or any sanitizer report fails the step,
# and the input that caused it is kept under build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=build-fuzz
seconds="${KEYECHO_FUZZ_SECONDS:-60}"
targets=(decoder_fuzz event_fuzz key_loop_fuzz)

fail() {
  echo "50-fuzz: FAILED: $*" >&2
  exit 1
}

bash .ci/ensure-packages.sh clang libclang-rt-14-dev

work_dir="$(mktemp -d)"
trap 'rm -rf "${work_dir}"' EXIT

# libFuzzer's leak checks need LeakSanitizer, which cannot run everywhere.
if bash .ci/leak-checks-work.sh >/dev/null; then
  detect_leaks=1
else
  [ $? -eq 2 ] && fail "clang cannot link with -fsanitize=address"
  detect_leaks=0
  echo "50-fuzz: LeakSanitizer cannot run here; leak detection is OFF for this run"
fi

cmake -S . -B "${build_dir}" -DCMAKE_CXX_COMPILER=clang++ -DKEYECHO_BUILD_FUZZERS=ON -DKEYECHO_BUILD_TESTS=OFF ||
  fail "configuring ${build_dir} failed"
cmake --build "${build_dir}" -j2 --target "${targets[@]}" || fail "building the fuzz targets failed (warnings are errors)"

export ASAN_OPTIONS="detect_leaks=${detect_leaks}:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

rm -rf "${build_dir}/findings"
declare -A pids
for target in "${targets[@]}"; do
  [ -d "fuzz/corpus/${target}" ] || fail "no committed corpus fuzz/corpus/${target}"
  mkdir -p "${work_dir}/${target}" "${build_dir}/findings/${target}"
  cp -R "fuzz/corpus/${target}" "${work_dir}/${target}/corpus"
  "${build_dir}/fuzz/${target}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -detect_leaks="${detect_leaks}" \
    -print_final_stats=1 -artifact_prefix="${build_dir}/findings/${target}/" "${work_dir}/${target}/corpus" \
    >"${work_dir}/${target}/log" 2>&1 &
  pids[${target}]=$!
done

failed=()
for target in "${targets[@]}"; do
  status=0
  wait "${pids[${target}]}" || status=$?
  log="${work_dir}/${target}/log"
  final_stat() { awk -v key="stat::$1:" '$1 == key { print $2 }' "${log}"; }
  seeds="$(find "fuzz/corpus/${target}" -type f | wc -l)"
  corpus="$(find "${work_dir}/${target}/corpus" -type f | wc -l)"
  echo "50-fuzz: ${target}: exit ${status}, $(final_stat number_of_executed_units) executions in ${seconds} s," \
    "$(final_stat average_exec_per_sec) exec/s, corpus ${seeds} -> ${corpus} inputs, peak RSS $(final_stat peak_rss_mb) MB"
  if [ "${status}" != 0 ]; then
    failed+=("${target}")
    echo "=== ${target}: the end of libFuzzer's log"
    tail -n 60 "${log}"
    for finding in "${build_dir}/findings/${target}"/*; do
      [ -f "${finding}" ] || continue
      echo "=== ${target}: input kept as ${finding}"
      od -A d -t x1 -v "${finding}" | head -n 40
    done
  fi
done
[ "${#failed[@]}" = 0 ] || fail "${failed[*]} (see above)"
echo "50-fuzz: no findings"
