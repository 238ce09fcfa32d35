#!/usr/bin/env bash
# The README's test command, as the README gives it.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash -euo pipefail -c "$(bash .ci/readme-command.sh Test)"
