#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16 (address and undefined-behaviour sanitizers)
# and runs each for a while: fuzz.sh [seconds per target, default 60] [target...]
# Not part of the test command. Installs Debian 12's clang-16 when it is missing: its
# default clang (14) cannot compile libstdc++ 12's <expected>. Each target keeps its corpus
# in build/fuzz/corpus/TARGET; an input that fails is saved as build/fuzz/crashes/TARGET-*
# and replayed by running the target with that file as its argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}; shift || true
if ! command -v clang++-16 >/dev/null || [ -z "$(clang++-16 -print-file-name=libclang_rt.fuzzer-x86_64.a | grep /)" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz.sh: clang-16 and libclang-rt-16-dev are missing and installing them needs root" >&2
    exit 2
  fi
  echo "fuzz.sh: installing clang-16 and libclang-rt-16-dev" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev >/dev/null
fi
dir="$root/build/fuzz"
# clang 16 implements what libstdc++ 12's <expected> needs but does not yet announce it.
flags="-Wno-macro-redefined -D__cpp_concepts=202002L -fsanitize=fuzzer-no-link,address,undefined"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLK_OPT=-O1 \
  -DCMAKE_CXX_COMPILER=clang++-16 "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" -DVLK_TESTS=OFF -DVLK_FUZZ=ON >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cmake --build "$dir" --target help | sed -n 's/^\([a-z0-9_]*_fuzz\):.*/\1/p')
fi
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"
for t in "${targets[@]}"; do
  exe=$(find "$dir" -type f -name "$t" -perm -u+x | head -n1)
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus" "$dir/crashes"
  echo "== $t ($seconds s)"
  "$exe" -max_total_time="$seconds" -max_len=512 -artifact_prefix="$dir/crashes/$t-" "$corpus"
done
