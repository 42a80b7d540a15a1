#!/usr/bin/env bash
# Configures and builds one flavour: build.sh [release|sanitize|dist] [extra cmake args...]
# release and sanitize are the test flavours (debug info and every test); dist is what users
# and packagers build: optimised, no debug info, no tests. VLK_TARGET limits the build to
# one target (scripts/run.sh builds only the program).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}; shift || true
case "$flavour" in
  release) dir="$root/build/release"; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) dir="$root/build/sanitize"; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_OPT=-O1 -DVLK_SANITIZE=ON) ;;
  dist) dir="$root/build/dist"; args=(-DCMAKE_BUILD_TYPE=Release -DVLK_TESTS=OFF) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release, sanitize or dist)" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" ${VLK_TARGET:+--target "$VLK_TARGET"}
