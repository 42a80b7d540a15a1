#!/usr/bin/env bash
# Directory-walk benchmark: vlk's walker (one thread, all threads) beside find and git
# ls-files over one tree of system files with some .gitignore files added.
#   bench/walk_bench.sh [runs]     (needs a release build: scripts/build.sh release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build="$root/build/release"
work=$(mktemp -d "${TMPDIR:-/tmp}/vlk-walk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

tool="$work/walk_bench_tool"
g++ -std=c++23 -O2 -I"$root/src" "$root/bench/walk_bench_tool.cpp" \
  "$build/src/ignore/libignore.a" "$build/src/globset/libglobset.a" "$build/src/rx/librx.a" \
  "$build/src/platform/libplatform.a" "$build/src/base/libbase.a" \
  $(pkg-config --libs libpcre2-8) -pthread -o "$tool"

# The tree: hard links (cheap) to files every Debian machine has.
tree="$work/tree"
mkdir -p "$tree"
for src in /usr/include /usr/share /usr/lib/python3*; do
  [ -d "$src" ] || continue
  dest="$tree/$(echo "$src" | tr / _)"
  cp -al "$src" "$dest" 2>/dev/null || cp -a "$src" "$dest"
done
(cd "$tree" && git init -q . && git config core.excludesFile /dev/null)
# The tree's files are hard links: remove before writing so no system file is touched.
put() { rm -f "$1"; printf '%s' "$2" >"$1"; }
put "$tree/.gitignore" $'*.gz\n__pycache__/\n*.pyc\n!keep.gz\n'
for d in "$tree"/*/; do put "$d/.gitignore" $'doc/\n*.mo\n'; done
find "$tree" -maxdepth 3 -mindepth 2 -type d >"$work/dirs"
head -200 "$work/dirs" | while read -r d; do put "$d/.gitignore" $'*.txt\n!README*\n'; done
total=$(find "$tree" -type f -not -path '*/.git/*' | wc -l)
echo "tree: $total files ($(find "$tree" -type d | wc -l) directories)"
threads=$(nproc)

# median of $runs wall-clock runs of a command, in milliseconds
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

echo "counts: vlk=$("$tool" -j "$threads" "$tree") vlk-1=$("$tool" -j 1 "$tree") git=$(cd "$tree" && git ls-files --others --exclude-standard | wc -l) find=$total"
cd "$tree"
find_ms=$(median_ms find "$tree" -type f)
git_ms=$(median_ms git ls-files --others --exclude-standard)
one_ms=$(median_ms "$tool" -j 1 "$tree")
all_ms=$(median_ms "$tool" -j "$threads" "$tree")
all_noig_ms=$(median_ms "$tool" -j "$threads" --no-ignore "$tree")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
printf '%-36s %8s %10s\n' "command (median of $runs)" "ms" "vs find"
printf '%-36s %8d %10s\n' "find -type f (no ignore rules)" "$find_ms" "1.00"
printf '%-36s %8d %10s\n' "git ls-files --others --exclude-std" "$git_ms" "$(ratio "$git_ms" "$find_ms")"
printf '%-36s %8d %10s\n' "vlk walker, 1 thread, ignore rules" "$one_ms" "$(ratio "$one_ms" "$find_ms")"
printf '%-36s %8d %10s\n' "vlk walker, $threads threads, ignore rules" "$all_ms" "$(ratio "$all_ms" "$find_ms")"
printf '%-36s %8d %10s\n' "vlk walker, $threads threads, no rules" "$all_noig_ms" "$(ratio "$all_noig_ms" "$find_ms")"
