#!/usr/bin/env bash
# Prints the command of the README's section SECTION (its first ```sh block),
# so that CI runs exactly what a reader is told to run.
# Usage: bash .ci/readme-command.sh "Build and run" | "Test"
set -euo pipefail
cd "$(dirname "$0")/.."
command=$(awk -v section="## $1" '
  $0 == section { inside = 1; next }
  inside && /^## / { exit }
  inside && /^```sh$/ { block = 1; next }
  block && /^```$/ { exit }
  block { print }' README.md)
[ -n "${command}" ] || { echo "readme-command: no sh block under '## $1' in README.md" >&2; exit 1; }
printf '%s\n' "${command}"
