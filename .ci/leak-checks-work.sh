#!/usr/bin/env bash
# Exits 0 when LeakSanitizer can run here. It stops the process with ptrace to
# scan it; where ptrace is not allowed (some containers) every sanitized
# program would die at exit, so callers turn leak checks off. Prints why not.
set -euo pipefail
work_dir="$(mktemp -d)"
trap 'rm -rf "${work_dir}"' EXIT
printf 'int main() { return 0; }\n' >"${work_dir}/probe.cpp"
clang++ -fsanitize=address "${work_dir}/probe.cpp" -o "${work_dir}/probe" || exit 2
ASAN_OPTIONS=detect_leaks=1 "${work_dir}/probe" >"${work_dir}/probe.log" 2>&1 && exit 0
sed 's/^/  /' "${work_dir}/probe.log"
exit 1
