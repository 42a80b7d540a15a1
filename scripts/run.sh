#!/usr/bin/env bash
# Builds vlk (the dist flavour, only the program) when a source changed, then runs it with
# the arguments given. Build output appears only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/dist"
bin="$dir/src/core/vlk"
stamp="$dir/run.stamp"
# Nothing under the sources is newer than the last good build: run at once, without even
# the build tool's no-op check (it re-verifies source globs with a CMake run every time).
if [ -x "$bin" ] && [ -f "$stamp" ] &&
   [ -z "$(find "$root/src" "$root/cmake" "$root/CMakeLists.txt" -newer "$stamp" -print -quit)" ]; then
  exec "$bin" "$@"
fi
if [ -f "$dir/build.ninja" ]; then
  # Configured before, so the packages are there; ninja re-runs CMake itself when a
  # CMakeLists changed.
  build=(ninja -C "$dir" ${JOBS:+-j "$JOBS"} vlk)
else
  "$root/scripts/setup.sh"
  mkdir -p "$dir"
  echo "run.sh: building vlk into build/dist (only this first time takes minutes)" >&2
  build=(env VLK_TARGET=vlk "$root/scripts/build.sh" dist)
fi
# The stamp is taken before building, so that an edit made during the build counts as newer.
touch "$stamp.next"
if ! "${build[@]}" >"$dir/run-build.log" 2>&1; then
  cat "$dir/run-build.log" >&2
  echo "run.sh: building vlk failed" >&2
  exit 2
fi
mv -f "$stamp.next" "$stamp"
exec "$bin" "$@"
