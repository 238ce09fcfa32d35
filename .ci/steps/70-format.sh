#!/usr/bin/env bash
# Every C and C++ file in the repository is formatted as .clang-format says.
# Fix with: clang-format -i $(git ls-files '*.h' '*.cpp' '*.c')
set -euo pipefail
cd "$(dirname "$0")/../.."

bash .ci/ensure-packages.sh clang-format
clang-format --version

mapfile -t files < <(git ls-files -- '*.h' '*.cpp' '*.c')
if [ "${#files[@]}" -eq 0 ]; then
  echo "format: no C or C++ files found" >&2
  exit 1
fi
# --dry-run --Werror names each file and line that would change.
if ! clang-format --style=file --dry-run --Werror "${files[@]}"; then
  echo "format: the files above are not formatted as .clang-format says" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
