#!/usr/bin/env bash
# Builds vlk (release) and runs it with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release >&2
bin="$root/build/release/src/core/vlk"
if [ ! -x "$bin" ]; then
  echo "run.sh: the vlk program is not built yet" >&2
  exit 2
fi
exec "$bin" "$@"
