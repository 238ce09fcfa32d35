#!/usr/bin/env bash
# The whole project and all its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) into build-asan, and every test run.
# Any sanitizer report fails the step, including one from the keyecho program
# that the end-to-end tests start on a pseudo-terminal: it is built here with
# the sanitizers too, and every report goes to a file that is checked after
# the run, so a report from a child process whose stderr a test does not look
# at still counts.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=build-asan
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

fail() {
  echo "40-sanitizers: FAILED: $*" >&2
  exit 1
}

# clang and its sanitizer runtimes. Debian's GoogleTest is built with g++ for
# libstdc++, which is also what clang uses here, so it links as it is.
bash .ci/ensure-packages.sh clang libclang-rt-14-dev

work_dir="$(mktemp -d)"
trap 'rm -rf "${work_dir}"' EXIT

if probe="$(bash .ci/leak-checks-work.sh)"; then
  detect_leaks=1
else
  [ $? -eq 2 ] && fail "clang cannot link with -fsanitize=address"
  detect_leaks=0
  echo "40-sanitizers: LeakSanitizer cannot run here; leak detection is OFF for this run:"
  echo "${probe}"
fi

# The C host program of the end-to-end tests is built with clang and the
# sanitizers too: mixing in the C compiler's own runtimes would not link.
cmake -S . -B "${build_dir}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="${sanitize} -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="${sanitize} -g" \
  -DCMAKE_EXE_LINKER_FLAGS="${sanitize}" -DKEYECHO_BUILD_TESTS=ON || fail "configuring ${build_dir} failed"
cmake --build "${build_dir}" -j2 || fail "the sanitizer build failed (warnings are errors)"

# Every report stops the process (halt_on_error) with exit status 23, which
# is none of the program's own, and is written to ${reports}/report.<pid>.
reports="${work_dir}/reports"
mkdir "${reports}"
common="halt_on_error=1:print_stacktrace=1:exitcode=23"
# AddressSanitizer's own handlers for the crash signals stay off: keyecho
# leaves a handler it finds in place (as it must in a host program), so with
# them on, the tests of what keyecho does on a crash signal would test the
# sanitizer instead. Memory errors are still reported as they happen.
crash_signals="handle_segv=0:handle_sigbus=0:handle_sigfpe=0"
export ASAN_OPTIONS="${common}:${crash_signals}:detect_leaks=${detect_leaks}:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=${reports}/report"
export UBSAN_OPTIONS="${common}:log_path=${reports}/report"

tests_passed=1
ctest --test-dir "${build_dir}" --output-on-failure --no-tests=error || tests_passed=0

if compgen -G "${reports}/*" >/dev/null; then
  for report in "${reports}"/*; do
    echo "=== sanitizer report ${report##*/}"
    cat "${report}"
  done
  fail "sanitizer reports (above)"
fi
[ "${tests_passed}" = 1 ] || fail "tests failed in the sanitizer build"
echo "40-sanitizers: all tests passed with no sanitizer report (leak detection $([ "${detect_leaks}" = 1 ] && echo on || echo OFF))"
