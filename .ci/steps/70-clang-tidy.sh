#!/usr/bin/env bash
# clang-tidy, with the checks of .clang-tidy, over every translation unit this
# platform builds (the program, the library and the tests), from a build's
# compile_commands.json. Any warning fails the step. Suppressions must name
# the check they silence: a bare NOLINT fails it too.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh clang-tidy libgtest-dev
clang-tidy --version

bare=$(git grep -nE 'NOLINT(NEXTLINE|BEGIN)?([^(A-Z]|$)' -- '*.h' '*.cpp' '*.c' || true)
if [ -n "$bare" ]; then
  echo "clang-tidy: NOLINT without the name of a check:" >&2
  echo "$bare" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$work/build/compile_commands.json" | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
  echo "clang-tidy: no translation units in compile_commands.json" >&2
  exit 1
fi

# Two at a time, each file's report in a log of its own.
mkdir "$work/logs"
printf '%s\0' "${files[@]}" |
  xargs -0 -n1 -P2 sh -c '
    log="$1/logs/$(echo "$2" | tr / _).log"
    clang-tidy -p "$1/build" --quiet --warnings-as-errors="*" "$2" >"$log" 2>&1 || echo "FAILED" >>"$log"
  ' sh "$work" || true

failed=0
for log in "$work"/logs/*.log; do
  if grep -qE 'FAILED|warning:|error:' "$log"; then
    grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^FAILED$' "$log" >&2 || true
    failed=1
  fi
done
[ "$(ls "$work"/logs | wc -l)" -eq "${#files[@]}" ] || { echo "clang-tidy: not every file was checked" >&2; exit 1; }
if [ "$failed" -ne 0 ]; then
  echo "clang-tidy: warnings above" >&2
  exit 1
fi
echo "clang-tidy: ${#files[@]} files clean"
