#!/usr/bin/env bash
# Builds vlk (the dist flavour, only the program) when a source or build file changed, then
# runs it with the arguments given. It says when it builds; the build's own output appears
# only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/dist"
bin="$dir/src/core/vlk"
stamp="$dir/run.stamp"
# What the program is built from: the sources, the CMake files and the build script.
inputs=("$root/src" "$root/cmake" "$root/scripts/build.sh" "$root/scripts/setup.sh")
for f in "$root"/CMakeLists.txt "$root"/*/CMakeLists.txt; do inputs+=("$f"); done
# Nothing is newer than the last good build: run at once, without even the build tool's
# no-op check (it re-verifies source globs with a CMake run every time).
if [ -x "$bin" ] && [ -f "$stamp" ] &&
   [ -z "$(find "${inputs[@]}" -newer "$stamp" -print -quit)" ]; then
  exec "$bin" "$@"
fi
if [ -f "$dir/build.ninja" ]; then
  echo "run.sh: rebuilding vlk in build/dist (a source or build file changed)" >&2
else
  "$root/scripts/setup.sh"
  echo "run.sh: building vlk into build/dist (only this first time takes minutes)" >&2
fi
mkdir -p "$dir"
# The stamp is taken before building, so that an edit made during the build counts as newer.
touch "$stamp.next"
# build.sh configures again, so that a change to its CMake arguments takes effect too.
if ! VLK_TARGET=vlk "$root/scripts/build.sh" dist >"$dir/run-build.log" 2>&1; then
  cat "$dir/run-build.log" >&2
  echo "run.sh: building vlk failed" >&2
  exit 2
fi
mv -f "$stamp.next" "$stamp"
exec "$bin" "$@"
